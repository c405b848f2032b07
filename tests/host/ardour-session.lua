-- Run by ardour.sh inside ardour7-lua (Ardour's headless Lua session tool): creates a session
-- with the plug-in on a track (PHASE=create), prints every control as Ardour holds it, sets four
-- of them as a user would in the generic view and saves; or reopens the session (PHASE=reopen)
-- and prints the controls again. SESSION names the session folder.
local mode = os.getenv ("PHASE") or "create"
local backend = AudioEngine:set_backend ("JACK", "", "")
assert (backend, "no JACK backend")
-- The JACK server may still be settling: try for a few seconds.
for _ = 1, 20 do
  if AudioEngine:running () then break end
  AudioEngine:start (false)
  if not AudioEngine:running () then ARDOUR.LuaAPI.usleep (250000) end
end
assert (AudioEngine:running (), "the audio engine does not run")
local s
if mode == "create" then
  s = create_session (os.getenv ("SESSION"), "session", 48000)
else
  s = load_session (os.getenv ("SESSION"), "session")
end
assert (s, "no session")

local function show (proc)
  local plug = proc:to_insert():plugin(0)
  local n = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control (j) then
      local label = plug:parameter_label (j)
      if plug:parameter_is_input (j) then
        local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc, n)
        local val = ARDOUR.LuaAPI.get_processor_param (proc, n, true)
        print (string.format ("in  %-12s %10.3f  [%g .. %g] toggled=%s enum=%s", label, val, pd.lower, pd.upper,
               tostring (pd.toggled), tostring (pd.enumeration)))
      else
        print (string.format ("out %-12s", label))
      end
      n = n + 1
    end
  end
end

local function index_of (proc, wanted)
  local plug = proc:to_insert():plugin(0)
  local n = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control (j) then
      if plug:parameter_label (j) == wanted then return n end
      n = n + 1
    end
  end
end

local proc
if mode == "create" then
  local tl = s:new_audio_track (2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tl:front ()
  proc = ARDOUR.LuaAPI.new_plugin (s, "urn:vusk:zara-devaz", ARDOUR.PluginType.LV2, "")
  assert (not proc:isnil (), "plug-in not found")
  track:add_processor_by_index (proc, 0, nil, true)
  ARDOUR.LuaAPI.usleep (500000)
  print ("-- at insertion")
  show (proc)
  -- as a user turns INPUT and MIX in the generic view
  ARDOUR.LuaAPI.set_processor_param (proc, index_of (proc, "Input"), 40)
  ARDOUR.LuaAPI.set_processor_param (proc, index_of (proc, "Mix"), 84)
  ARDOUR.LuaAPI.set_processor_param (proc, index_of (proc, "Ratio"), 3)
  ARDOUR.LuaAPI.set_processor_param (proc, index_of (proc, "Auto Trim"), 0)
  -- The plug-in learns port values when it runs: give the engine time for many cycles on a
  -- busy machine before the session (and the plug-in's state) is saved.
  local before = AudioEngine:processed_samples ()
  ARDOUR.LuaAPI.usleep (2000000)
  assert (AudioEngine:processed_samples () > before, "the audio engine stopped processing")
  print ("-- after setting input 40, ratio 3 (20:1), mix 84, trim off")
  show (proc)
  s:save_state ("", false, false, false, false, false)
else
  for r in s:get_routes ():iter () do
    local p = r:nth_plugin (0)
    if not p:isnil () then proc = p end
  end
  ARDOUR.LuaAPI.usleep (500000)
  print ("-- after reopening the session")
  show (proc)
end
close_session ()
