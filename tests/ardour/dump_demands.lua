-- Writes what the Lua judge for Ardour demands of the plugin's output at
-- each frame of the test signal, one byte a frame (1: Input 1, 2: Input 2,
-- 0: either), for judge_render demands. The judge runs as Ardour runs it,
-- one sample a call, fed Input 1 and then Input 2 at each frame: an input
-- it counts against the rule is one it does not allow there.
-- Usage: lua5.3 dump_demands.lua tovric_check.lua tovric_test_signal.lua OUT
ardour = function () end
dofile (arg[2])
local signal, frames = test_signal, signal_frames
dofile (arg[1])

local pos, sample, ctrl = 0, { 0 }, { 0, 0, 0, 0, 0 }
Session = {
	transport_sample = function () return pos end,
	transport_rolling = function () return true end,
}
CtrlPorts = { array = function () return ctrl end }
local ports = { { array = function () return sample end } }

-- Whether the judge counts INPUT's sample at the frame against the rule.
local function refused (input)
	sample[1] = signal (input, pos)
	local neither, against = ctrl[2], ctrl[3]
	dsp_run (ports, ports, 1)
	assert (ctrl[2] == neither, "the judge takes Input " .. input .. " at frame " .. pos .. " for neither input")
	return ctrl[3] > against
end

local out = assert (io.open (arg[3], "wb"))
for frame = 0, frames - 1 do
	pos = frame
	local no1, no2 = refused (1), refused (2)
	assert (not (no1 and no2), "the judge refuses both inputs at frame " .. frame)
	out:write (string.char (no1 and 2 or no2 and 1 or 0))
end
out:close ()
