#pragma once

#include "CommandLine.h"

#include <ostream>

namespace vuskcomp::render
{

/** --out-dir: renders every input into the folder under its own name, several files at
    once (each file with a processor of its own, all set up alike), prints one line per file in
    the order given and a total. A file that fails is reported and the others still
    render; the exit code is then exitFailure. */
int renderBatch (const RenderOptions& options, std::ostream& out, std::ostream& err, int progressColumns);

} // namespace vuskcomp::render
