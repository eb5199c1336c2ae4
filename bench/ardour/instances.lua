-- One measurement of many plugin instances in headless Ardour, run by its
-- Lua tool on the Dummy backend (48 kHz, blocks of 1024): a session of
-- INSTANCES mono tracks, each with one plugin, and two shared source
-- tracks; the time of one export of SECONDS in freewheel, the first of the
-- process. Environment:
--   PLUGIN     tovric, amp (a trivial LV2 plugin, AMP_URI) or none
--   INSTANCES  how many tracks, each with one plugin
--   THREADS    DSP threads: a number, or "all" (Ardour's default: all but one)
--   EXPORT_SECONDS  length of the export (10 by default)
--   TOVRIC_URI, AMP_URI, SESSION_DIR, RENDER_DIR
--   TOVRIC_ARDOUR_LUA  the folder of sidechain.lua (tests/ardour)
--   CHECK      1: every track also plays Input 1 and checks tovric's output
--              sample by sample (slow: Lua per sample), instead of timing
local function env (name, default)
	local value = os.getenv (name)
	if value == nil or value == "" then
		assert (default ~= nil, name .. " is not set")
		return default
	end
	return value
end
local kind = env ("PLUGIN")
local instances = tonumber (env ("INSTANCES"))
local threads = env ("THREADS", "all")
local seconds = tonumber (env ("EXPORT_SECONDS", "10"))
local check = env ("CHECK", "0") == "1"
local rate = 48000
local float_wav = "6b1f3a52-7d0e-4c1f-9a8e-0a7c3d2e9b11" -- float-wav.preset
local function say (text) print ("tovric-bench: " .. text) end
local feed_sidechain = dofile (env ("TOVRIC_ARDOUR_LUA") .. "/sidechain.lua")

ARDOUR.config ():set_processor_usage (threads == "all" and -1 or tonumber (threads))
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (not backend:isnil (), "no Dummy backend")
backend:set_sample_rate (rate)
backend:set_buffer_size (1024)
assert (AudioEngine:start (false) == 0, "the Dummy backend did not start")

local session = create_session (env ("SESSION_DIR"), "bench", rate)
assert (session, "no session")

local function mono_track (name)
	local track = session:new_audio_track (1, 1, nil, 1, name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true, false):front ()
	track:set_strict_io (true)
	return track
end
local function add (track, processor, index)
	assert (not processor:isnil (), "cannot make a processor for " .. track:name ())
	assert (track:add_processor_by_index (processor, index, nil, true) == 0)
	return processor
end
local function generator (track, signal)
	local g = add (track, ARDOUR.LuaAPI.new_luaproc (session, "Tovric Test Signal"), 0)
	ARDOUR.LuaAPI.set_processor_param (g, 0, signal)
end

-- The shared sources of Input 2 and the probability, out of the mix.
local sources = { mono_track ("Input 2"), mono_track ("Probability") }
generator (sources[1], 2)
generator (sources[2], 3)
for _, s in ipairs (sources) do s:output ():disconnect_all (nil) end

local checkers = {}
for n = 1, instances do
	local track = mono_track (string.format ("Track %d", n))
	if check then generator (track, 1) end
	if kind == "tovric" then
		local plugin = add (track, ARDOUR.LuaAPI.new_plugin (session, env ("TOVRIC_URI"), ARDOUR.PluginType.LV2, ""), check and 1 or 0)
		assert (track:add_sidechain (plugin), "cannot add a sidechain")
		local sidechain = plugin:to_insert ():sidechain_input ()
		feed_sidechain (session, sidechain, sources)
		if check then
			checkers[#checkers + 1] = add (track, ARDOUR.LuaAPI.new_luaproc (session, "Tovric Check"), 2)
		end
	elseif kind == "amp" then
		add (track, ARDOUR.LuaAPI.new_plugin (session, env ("AMP_URI"), ARDOUR.PluginType.LV2, ""), 0)
	else
		assert (kind == "none", "PLUGIN is tovric, amp or none")
	end
end
say (string.format ("%s, %d instances, processor usage %s", kind, instances, threads))

local export = session:simple_export ()
export:set_folder (env ("RENDER_DIR"))
export:set_name ("bench")
export:set_range (0, rate * seconds)
assert (export:set_preset (float_wav), "no float WAV export preset")
assert (export:check_outputs (), "nothing to export")
local start = ARDOUR.LuaAPI.monotonic_time ()
assert (export:run_export (), "the export failed")
local elapsed = ARDOUR.LuaAPI.monotonic_time () - start
say (string.format ("export_ms=%.1f", elapsed / 1000))

if check then
	for n, c in ipairs (checkers) do
		local v = {}
		for i = 0, 4 do v[#v + 1] = ARDOUR.LuaAPI.get_processor_param (c, i) end
		say (string.format ("check track=%d checked=%d neither=%d wrong=%d first_half=%d half=%d",
			n, v[1], v[2], v[3], v[4], v[5]))
	end
end
close_session ()
