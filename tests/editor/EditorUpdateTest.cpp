/*
 * Drives the editor's update check against a local HTTP server and looks at the status link, its
 * tooltip, the requests made and the pages it asked to open. The usual test stores the AUTO
 * setting, starts a server and opens the editor, which then checks at once or waits for a click.
 * The check runs on a thread of its own and its result arrives through the message queue, so the
 * status does not show it until a test pumps messages. Closing the editor, during a check or with
 * a result still queued, must leave nothing behind.
 */
#include "EditorTestSupport.h"

#include "gui/Palette.h"
#include "update/LocalHttpServer.h"

#include <chrono>
#include <optional>

namespace
{
using Access = EditorTestAccess;
using Editor = vuskcomp::VuskCompAudioProcessorEditor;
using Mode = LocalHttpServer::Mode;
using editortest::click;
using editortest::pumpMessagesFor;
using editortest::pumpUntil;

const juce::uint32 dim = vuskcomp::gui::Theme().textDim.getARGB();
const juce::uint32 blood = vuskcolour::blood.getARGB();
const juce::String upToDateTip { "Stai usando l'ultima versione. Clicca per ricontrollare." };
const juce::String failedTip { "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare." };
const juce::String upToDateBody { R"({"version": "1.0.0", "notes": "", "url": ""})" };

constexpr int resultTimeoutMs = 10000;

/** An editor on settings of its own, fetching the version file from a local server, with the
    browser replaced by a list of the pages it was asked to open. */
class EditorUpdateTest : public ::testing::Test
{
protected:
    Editor& open (const LocalHttpServer& server)
    {
        // make_unique would build the new editor before the assignment destroys the old one;
        // closing first keeps two editors from sharing the processor.
        editor.reset();
        editor = std::make_unique<Editor> (*processor, settings.environment (server.getUrl()));
        // Replaced before any message is dispatched, so no click can reach the real browser. The
        // lambda writes to the fixture, so the editor must go before openedPages.
        Access::openUrl (*editor) = [this] (const juce::String& address) { openedPages.add (address); };
        return *editor;
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, openedPages before the editor, so the editor
        // that refers to it is closed here.
        editor.reset();
        editortest::pumpMessages();
    }

    vuskcomp::gui::StatusLink& link() { return Access::statusLink (*editor); }
    juce::String statusText() { return link().getStatusText(); }
    juce::uint32 statusArgb() { return link().getStatusColour().getARGB(); }
    juce::String pagesOpened() const { return openedPages.joinIntoString (" | "); }

    /** Pumps until the status leaves "CHECKING...". */
    bool waitForResult()
    {
        // Any other text ends the wait, even that of an editor that never started a check, so this
        // proves a result only once a check is known to be running.
        return pumpUntil ([this] { return statusText() != "CHECKING..."; }, resultTimeoutMs);
    }

    std::unique_ptr<vuskcomp::VuskCompAudioProcessor> processor = testhelpers::makePrepared();
    editortest::TestSettings settings;
    std::unique_ptr<Editor> editor;
    juce::StringArray openedPages;
};

TEST_F (EditorUpdateTest, StoredSettingDecidesWhetherOpeningChecks)
{
    struct Case
    {
        const char* stored; // nullptr: no settings file at all
        bool autoOn;
    };

    // A hand-edited "true" is not a number and reads as off.
    const Case cases[] = { { nullptr, true }, { "1", true }, { "0", false }, { "true", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "no file" : c.stored);
        // Removes what the previous case stored, so the null case really has no file.
        settings.getFile().deleteFile();
        if (c.stored != nullptr)
            settings.storeAutoCheck (c.stored);

        LocalHttpServer server (Mode::answer, upToDateBody);
        open (server);

        EXPECT_EQ (Access::autoCheckButton (*editor).getToggleState(), c.autoOn);
        // Nothing has been pumped since opening, so even a finished check could not have changed
        // the text yet.
        EXPECT_EQ (statusText(), c.autoOn ? "CHECKING..." : "CHECK FOR UPDATES");
        EXPECT_EQ (statusArgb(), dim);
        EXPECT_EQ (link().getTooltip(), "");

        if (c.autoOn)
        {
            ASSERT_TRUE (waitForResult());
            EXPECT_EQ (statusText(), "UP TO DATE");
            EXPECT_TRUE (server.getLastRequestHead().contains ("User-Agent: VUSKCOMP/1.0.0"));
        }

        pumpMessagesFor (200);
        EXPECT_EQ (server.getNumRequests(), c.autoOn ? 1 : 0);

        // Closed before looking at the file, so that a write on closing would be noticed too.
        editor.reset();
        // Opening alone writes nothing: a missing file stays missing.
        EXPECT_EQ (settings.getFile().existsAsFile(), c.stored != nullptr);
    }
}

TEST_F (EditorUpdateTest, WithAutoOffAClickStartsTheCheck)
{
    settings.storeAutoCheck ("0");
    LocalHttpServer server (Mode::answer, upToDateBody);
    open (server);

    click (link());
    EXPECT_EQ (statusText(), "CHECKING...");
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (statusText(), "UP TO DATE");
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (EditorUpdateTest, SwitchingAutoWritesTheFileAtOnceAndLeavesTheStatus)
{
    LocalHttpServer server (Mode::answer, upToDateBody);
    open (server);
    // Waits for the check made on opening, so the count of 1 further down belongs to it and the
    // status has settled.
    ASSERT_TRUE (waitForResult());

    auto& autoButton = Access::autoCheckButton (*editor);
    EXPECT_EQ (autoButton.getButtonText(), "AUTO");
    EXPECT_EQ (autoButton.getTooltip(), "Controlla automaticamente se esiste una versione piu' recente all'apertura del plugin.");

    // With no file AUTO starts on, so the first click stores 0. The run ends on 0 because the
    // editor opened next has to show something other than the default.
    for (const auto* expected : { "0", "1", "0" })
    {
        click (autoButton);
        EXPECT_EQ (autoButton.getToggleState(), juce::String (expected) == "1");
        // Read from disk while the editor is still open, which proves the write does not wait for
        // closing.
        EXPECT_EQ (settings.readAutoCheck(), std::optional<juce::String> (expected));
        EXPECT_EQ (statusText(), "UP TO DATE");
    }

    pumpMessagesFor (200);
    // Still the one from opening: turning AUTO back on does not itself start a check.
    EXPECT_EQ (server.getNumRequests(), 1);

    // The next editor opens with what was stored.
    open (server);
    EXPECT_FALSE (Access::autoCheckButton (*editor).getToggleState());
    EXPECT_EQ (statusText(), "CHECK FOR UPDATES");
}

TEST_F (EditorUpdateTest, AClickDuringACheckMakesNoSecondRequest)
{
    // A server that never answers keeps the check running for the whole test.
    LocalHttpServer server (Mode::acceptAndHang);
    open (server);
    ASSERT_TRUE (pumpUntil ([&] { return server.getNumRequests() > 0; }, resultTimeoutMs));

    click (link());
    click (link());
    EXPECT_EQ (statusText(), "CHECKING...");

    pumpMessagesFor (300);
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (EditorUpdateTest, EachResultShowsItsStatusAndItsClick)
{
    struct Case
    {
        const char* name;
        Mode mode;
        const char* body;
        juce::String text;
        juce::uint32 colour;
        juce::String tooltip;
        juce::String pageOnClick; // empty: a click checks again
    };

    // A url on another host gives the download page instead. Versions need not have three parts,
    // as "2" counts as newer than 1.0.0, and the text is shown as sent after a "v", so "V1.0.1"
    // becomes "vV1.0.1".
    const Case cases[] = {
        { "up to date", Mode::answer, R"({"version": "1.0.0", "notes": "Nuovo", "url": "https://dl.example.test/x"})", "UP TO DATE", dim, upToDateTip, {} },
        { "update with notes", Mode::answer, R"({"version": "1.1.0", "notes": "Release piu' morbido.", "url": "https://updates.vusk-audio.example/dl/zara?v=1.1.0"})",
          "UPDATE AVAILABLE: v1.1.0", blood, "Release piu' morbido.", "https://updates.vusk-audio.example/dl/zara?v=1.1.0" },
        { "update with a url elsewhere", Mode::answer, R"({"version": "1.1.0", "notes": "", "url": "https://dl.example.test/zara"})",
          "UPDATE AVAILABLE: v1.1.0", blood, "Clicca per scaricare.", vuskcomp::update::UpdateChecker::downloadPageUrl() },
        { "update without notes or url", Mode::answer, R"({"version": "2"})",
          "UPDATE AVAILABLE: v2", blood, "Clicca per scaricare.", vuskcomp::update::UpdateChecker::downloadPageUrl() },
        { "leading letter", Mode::answer, R"({"version": "V1.0.1", "notes": ""})",
          "UPDATE AVAILABLE: vV1.0.1", blood, "Clicca per scaricare.", vuskcomp::update::UpdateChecker::downloadPageUrl() },
        { "not json", Mode::answer, "<html><body>Not found</body></html>", "CHECK FAILED - RETRY", dim, failedTip, {} },
        { "refused", Mode::refuse, "", "CHECK FAILED - RETRY", dim, failedTip, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openedPages.clear();
        LocalHttpServer server (c.mode, c.body);
        open (server);

        ASSERT_TRUE (waitForResult());
        EXPECT_EQ (statusText(), c.text);
        EXPECT_EQ (statusArgb(), c.colour);
        EXPECT_EQ (link().getTooltip(), c.tooltip);

        const auto requestsBefore = server.getNumRequests();
        // At once, while the finished check's thread may still be winding down.
        click (link());

        if (c.pageOnClick.isNotEmpty())
        {
            EXPECT_EQ (pagesOpened(), c.pageOnClick);
            EXPECT_EQ (statusText(), c.text);
            pumpMessagesFor (200);
            EXPECT_EQ (server.getNumRequests(), requestsBefore);
        }
        else
        {
            EXPECT_EQ (pagesOpened(), "");
            EXPECT_EQ (statusText(), "CHECKING...");
            EXPECT_EQ (link().getTooltip(), c.tooltip); // left as it was
            ASSERT_TRUE (waitForResult());
            EXPECT_EQ (statusText(), c.text);

            // The count is compared only where the server answers; a refusing one is judged by its
            // status text alone.
            if (c.mode == Mode::answer)
            {
                EXPECT_EQ (server.getNumRequests(), requestsBefore + 1);
            }
        }

        // Closes the editor before the server, which ends with this pass of the loop.
        editor.reset();
    }
}

TEST_F (EditorUpdateTest, TheBrowserOnlyEverGetsAWebAddress)
{
    struct Case
    {
        bool updateAvailable;
        juce::String url;
        juce::String opened; // empty: the click checks instead
    };

    // The result is set by hand here, past the checker's own vetting: the editor checks
    // again before anything reaches the browser.
    const auto page = vuskcomp::update::UpdateChecker::downloadPageUrl();
    const juce::String own { "https://updates.vusk-audio.example/dl/zara-1.1.0?os=linux&arch=x64" };
    // The first url passes unchanged, query included. With '@' the host is the part after it, so
    // that address lies elsewhere. Rejected addresses give the download page, while an empty url
    // or no available update makes the click start a check.
    const Case cases[] = {
        { true, own, own },
        { true, "https://updates.vusk-audio.example/dl/$(touch${IFS}pwned)", page },
        { true, "https://updates.vusk-audio.example/dl/`touch pwned`", page },
        { true, "https://updates.vusk-audio.example/dl;touch pwned", page },
        { true, "https://updates.vusk-audio.example@evil.example/", page },
        { true, "https://dl.example.test/zara", page },
        { true, "http://127.0.0.1:8080/get", page },
        { true, "javascript:alert(1)", page },
        { true, "file:///etc/passwd", page },
        { true, "", {} },
        { false, own, {} },
    };

    // With AUTO on, a real result could replace the one set by hand.
    settings.storeAutoCheck ("0");
    LocalHttpServer server (Mode::answer, upToDateBody);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        openedPages.clear();
        open (server);

        auto& last = Access::lastUpdateResult (*editor);
        last.updateAvailable = c.updateAvailable;
        last.url = c.url;
        click (link());

        if (c.opened.isNotEmpty())
        {
            EXPECT_EQ (pagesOpened(), c.opened);
            // The status was never told of the hand-made result, so it keeps its opening text.
            EXPECT_EQ (statusText(), "CHECK FOR UPDATES");
        }
        else
        {
            EXPECT_EQ (pagesOpened(), "");
            EXPECT_EQ (statusText(), "CHECKING...");
            ASSERT_TRUE (waitForResult());
        }

        editor.reset();
    }
}

TEST_F (EditorUpdateTest, ClosingDuringACheckIsPromptAndNothingArrivesLater)
{
    // At 200 bytes a second the 4000 letters take about 20 s, so the closing falls in the middle
    // of the body.
    const auto body = R"({"version": "9.9.9", "notes": ")" + juce::String::repeatedString ("x", 4000) + R"("})";

    // Whatever the server does, closing is over well within half a second: at the next byte
    // of a trickle, within the transport's 50 ms wake-up when the server is silent.
    for (const auto mode : { Mode::acceptAndHang, Mode::trickle })
    {
        SCOPED_TRACE (mode == Mode::trickle ? "server trickling 200 bytes a second" : "server silent after the request");
        LocalHttpServer server (mode, body);
        open (server);
        // The trickle case waits for more than 100 body bytes, so that closing interrupts the body
        // transfer rather than the wait for a reply.
        ASSERT_TRUE (pumpUntil ([&] { return server.getNumRequests() > 0 && (mode != Mode::trickle || server.getNumBodyBytesSent() > 100); },
                                resultTimeoutMs));
        // If the thread had already ended, the time measured below would prove nothing.
        ASSERT_TRUE (Access::updateChecker (*editor).isThreadRunning());

        const auto start = std::chrono::steady_clock::now();
        editor.reset();
        const auto closingMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        RecordProperty (mode == Mode::trickle ? "closingMsTrickle" : "closingMsSilent", (int) closingMs);
        EXPECT_LT (closingMs, 500);

        // Nothing may reach the editor that is gone (a fault here shows under the sanitizers).
        pumpMessagesFor (300);
    }
}

TEST_F (EditorUpdateTest, AThreadThatCannotStartShowsAFailedCheck)
{
    settings.storeAutoCheck ("0");
    LocalHttpServer server (Mode::answer, upToDateBody);
    open (server);

    auto& startThread = Access::startCheckerThread (*editor);
    const auto realStart = startThread;
    startThread = [] { return false; };

    // The second attempt starts from the failed state and has to behave the same, so one failure
    // does not block later clicks.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        click (link());
        EXPECT_EQ (statusText(), "CHECK FAILED - RETRY");
        EXPECT_EQ (link().getTooltip(), failedTip);
        EXPECT_TRUE (Access::lastUpdateResult (*editor).failed);
    }

    // Once a thread can start again, a click checks as usual.
    startThread = realStart;
    click (link());
    EXPECT_EQ (statusText(), "CHECKING...");
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (statusText(), "UP TO DATE");
    // The two failed attempts sent nothing.
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (EditorUpdateTest, AResultPostedBeforeClosingIsDropped)
{
    LocalHttpServer server (Mode::answer, R"({"version": "9.9.9"})");
    open (server);

    // Let the check finish without running the message loop, so its result stays queued.
    auto& checker = Access::updateChecker (*editor);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) resultTimeoutMs;
    // Sleeps rather than pumps: dispatching messages here would deliver the result and undo the
    // set-up.
    while (checker.isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_FALSE (checker.isThreadRunning());
    ASSERT_EQ (statusText(), "CHECKING...");

    editor.reset();

    // A new editor, likely in the same memory, must not receive the old editor's result.
    settings.storeAutoCheck ("0");
    // With AUTO stored off this editor asks for nothing, so a changed status could only come from
    // the old result.
    open (server);
    pumpMessagesFor (300);
    EXPECT_EQ (statusText(), "CHECK FOR UPDATES");
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (EditorUpdateTest, WithoutAFileTheEditorUsesThePerUserSettings)
{
    editortest::ScopedPrivateHome home;
    // Must stop the test on failure: the click below writes to the per-user file, which could then
    // be the real one.
    ASSERT_TRUE (editortest::switchOffAutoCheckIn (home));

    const auto perUserFile = Editor::settingsOptions().getDefaultFile();
#if JUCE_MAC
    EXPECT_EQ (perUserFile, home.getFolder().getChildFile ("Library/Application Support/VUSK/VUSK ZARA DEVAZ.settings"));
#elif JUCE_LINUX
    EXPECT_EQ (perUserFile, home.getFolder().getChildFile ("VUSK/VUSK ZARA DEVAZ.settings"));
#endif

    // What a host gets: no file and no server named. AUTO is stored off, so nothing is fetched.
    editor = std::make_unique<Editor> (*processor);
    // Off is not the default, so it can only have been read from the file under the private home.
    EXPECT_FALSE (Access::autoCheckButton (*editor).getToggleState());

    click (Access::autoCheckButton (*editor));
    EXPECT_EQ (editortest::readAutoCheckSetting (perUserFile), std::optional<juce::String> ("1"));
    EXPECT_FALSE (Access::updateChecker (*editor).isThreadRunning());
    // home restores HOME and deletes its folder at the end of the scope, so the editor using that
    // folder is closed first.
    editor.reset();
}
} // namespace
