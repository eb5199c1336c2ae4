-- Headless Ardour session for tovric, run by Ardour's Lua tool on the Dummy
-- backend, in two processes as a user works: STEP=build makes the routing
-- that docs/hosts.md recommends and saves the session; STEP=render loads
-- it, checks that the routing came back, renders it, and has the render
-- judged before the session is closed. Environment: STEP, TOVRIC_URI,
-- SESSION_DIR, RENDER_DIR, CHECKER (judge_render, which judges the render),
-- SIGNAL_FRAMES (the test signal's length), VERDICT (the file the judge
-- writes), TOVRIC_ARDOUR_LUA (the folder of sidechain.lua).

local function env (name)
	local value = os.getenv (name)
	assert (value and value ~= "", name .. " is not set")
	return value
end
local uri, session_dir, render_dir = env ("TOVRIC_URI"), env ("SESSION_DIR"), env ("RENDER_DIR")
local checker, verdict = env ("CHECKER"), env ("VERDICT")
local feed_sidechain = dofile (env ("TOVRIC_ARDOUR_LUA") .. "/sidechain.lua")
local build = env ("STEP") == "build"
local rate, frames = 48000, tonumber (env ("SIGNAL_FRAMES"))
local float_wav = "6b1f3a52-7d0e-4c1f-9a8e-0a7c3d2e9b11" -- float-wav.preset

-- Each step's line is written at once: Ardour may abort after the render.
local function step (text)
	print ("tovric-test: " .. text)
	io.stdout:flush ()
end

assert (not AudioEngine:set_backend ("None (Dummy)", "", ""):isnil (), "no Dummy backend")
assert (AudioEngine:start (false) == 0, "the Dummy backend did not start")

-- Which buffer feeds each of the plugin's three inputs ("-": none).
local audio = ARDOUR.DataType ("audio")
local function pins (insert)
	local map = insert:input_map (0)
	local text = {}
	for pin = 0, 2 do
		local from = map:get (audio, pin)
		text[#text + 1] = from == 4294967295 and "-" or tostring (from)
	end
	return table.concat (text, " ")
end

-- Makes the session: three mono tracks and the recommended routing.
local function build_session ()
	-- Discovery: Ardour lists the plugin from the build tree with its metadata.
	local info = ARDOUR.LuaAPI.new_plugin_info (uri, ARDOUR.PluginType.LV2)
	assert (not info:isnil (), "Ardour does not list " .. uri)
	step (string.format ("found %s by %s, category %s", info.name, info.creator, info.category))
	assert (info.name == "Tovric" and info.creator == "Kuvet" and info.category:match ("^Utility"),
		"unexpected name, maker or category")

	local session = create_session (session_dir, "tovric", rate)
	assert (session, "no session")

	-- Mono tracks with strict I/O, as the GUI makes them. Each plays one test
	-- signal from a generator at the top of its chain.
	local function mono_track (name, signal)
		local track = session:new_audio_track (1, 1, nil, 1, name, ARDOUR.PresentationInfo.max_order,
			ARDOUR.TrackMode.Normal, true, false):front ()
		track:set_strict_io (true)
		local generator = ARDOUR.LuaAPI.new_luaproc (session, "Tovric Test Signal")
		assert (not generator:isnil (), "the test signal script is not installed")
		assert (track:add_processor_by_index (generator, 0, nil, true) == 0)
		ARDOUR.LuaAPI.set_processor_param (generator, 0, signal)
		return track
	end
	-- Only the Selector plays into the master bus. The tracks are made with
	-- output auto-connection off, and the Selector alone is connected, so that
	-- the sources reach nothing but their sends: Ardour 8 connects a new
	-- track's outputs to the master a moment after making it (on a thread of
	-- its own), and a session saved after those links were undone, from
	-- either end, still lists them on the master's inputs and makes them
	-- again when it is loaded.
	ARDOUR.config ():set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
	local selector = mono_track ("Selector", 1)
	local input2 = mono_track ("Input 2", 2)
	local probability = mono_track ("Probability", 3)
	assert (selector:output ():audio (0):connect (session:master_out ():input ():audio (0):name ()) == 0,
		"cannot connect the Selector to the master")

	local plugin = ARDOUR.LuaAPI.new_plugin (session, uri, ARDOUR.PluginType.LV2, "")
	assert (not plugin:isnil (), "cannot instantiate " .. uri)
	assert (selector:add_processor_by_index (plugin, 1, nil, true) == 0)
	local insert = plugin:to_insert ()

	-- Inserted on a mono track, only Input 1 is fed: the sidechain inputs wait.
	step ("pins fed from buffers, inserted: " .. pins (insert))
	assert (pins (insert) == "0 - -", "Input 2 and Probability should be unconnected")

	-- One action (the Sidechain button of the pin configuration): Ardour makes
	-- a two-port sidechain and wires it to Input 2 and Probability itself.
	assert (selector:add_sidechain (plugin), "cannot add a sidechain")
	local sidechain = insert:sidechain_input ()
	step ("sidechain ports: " .. sidechain:n_ports ():n_audio () .. ", pins: " .. pins (insert))
	assert (sidechain:n_ports ():n_audio () == 2 and pins (insert) == "0 1 2", "the sidechain is not wired")

	-- One action per source: a send from each track into its sidechain port, as
	-- the sidechain port's source menu makes. The sources stay out of the mix.
	feed_sidechain (session, sidechain, { input2, probability })

	-- The render is the master bus; the Selector's mono-to-stereo panner would
	-- scale its output by the pan law, which is no part of the plugin.
	selector:panner_shell ():set_bypassed (true)

	assert (session:save_state ("", false, false, false, false, false) == 0, "cannot save")
	step ("session saved")
	close_session ()
end

-- Loads the saved session, checks the routing, renders and judges.
local function render_session ()

	local session = load_session (session_dir, "tovric")
	assert (session, "cannot load the saved session")
	local reloaded = session:route_by_name ("Selector")
	local proc = reloaded:nth_plugin (1) -- after the generator
	assert (not proc:isnil (), "the plugin did not come back")
	local insert = proc:to_insert ()
	step ("loaded again: sidechain ports " .. insert:sidechain_input ():n_ports ():n_audio () .. ", pins: " .. pins (insert))
	assert (pins (insert) == "0 1 2", "the routing did not survive save and load")
	-- The sources reach the plugin through their sends alone: their outputs
	-- are connected to nothing, and the master hears the Selector only.
	local function links (route)
		local output, text = route:output (), {}
		for i = 0, output:n_ports ():n_audio () - 1 do
			text[#text + 1] = output:audio (i):connected () and "connected" or "-"
		end
		return table.concat (text, " ")
	end
	local master, heard = session:master_out ():input (), {}
	for _, name in ipairs ({ "Selector", "Input 2", "Probability" }) do
		local output = session:route_by_name (name):output ()
		for i = 0, master:n_ports ():n_audio () - 1 do
			for j = 0, output:n_ports ():n_audio () - 1 do
				if master:audio (i):connected_to (output:audio (j):name ()) then
					heard[#heard + 1] = name
				end
			end
		end
	end
	local input2, probability = session:route_by_name ("Input 2"), session:route_by_name ("Probability")
	step ("outputs of Input 2: " .. links (input2) .. ", of Probability: " .. links (probability) ..
		"; the master hears: " .. table.concat (heard, ", "))
	assert (not links (input2):match ("connected") and not links (probability):match ("connected"),
		"a source track's output is connected")
	assert (table.concat (heard, ", ") == "Selector", "the master hears more or less than the Selector")

	local export = session:simple_export ()
	export:set_folder (render_dir)
	export:set_name ("render")
	export:set_range (0, frames)
	assert (export:set_preset (float_wav), "no float WAV export preset")
	assert (export:check_outputs (), "nothing to export")
	assert (export:run_export (), "the export failed")
	step ("rendered " .. frames .. " samples")

	-- Judge now: Ardour sometimes crashes while closing a session after an
	-- export, and the verdict must not depend on that.
	local ok = os.execute (string.format ("'%s' judge --exact-length --no-specials '%s/render.wav' > '%s' 2>&1", checker, render_dir, verdict))
	step ("verdict written, checker " .. (ok and "passed" or "failed"))
	close_session ()
end

if build then
	build_session ()
else
	render_session ()
end
