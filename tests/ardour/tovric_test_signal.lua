-- A mirror of tests/support/test_signal.hpp, the test signal, for Ardour, which cannot call it; the signal_mirror test proves that it makes the same samples.
ardour {
	["type"]    = "dsp",
	name        = "Tovric Test Signal",
	category    = "Utility",
	license     = "ISC",
	author      = "Kuvet",
	description = [[One of the three signals the tovric Ardour test feeds the plugin, each a function of the timeline position alone, so that a render can be checked sample by sample. tests/support/test_signal.hpp defines them; this is its mirror, without the special values.]]
}

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1 } }
end

function dsp_params ()
	return { { ["type"] = "input", name = "Signal", min = 1, max = 3, default = 1, integer = true,
	           doc = "1: input 1, 2: input 2, 3: probability" } }
end

-- The segments of the signal, half a second each (test_signal.hpp says why
-- each value is what it is): the probability of each frame I of a segment.
local segment_frames = 24000
local segments = {
	function (i) return (i % 2 == 0) and 1 or 2.5 end,
	function () return 0 end,
	function (i) return -0.25 * (i % 3 + 1) end,
	function () return 0 / 0 end,
	function (i) return (i % 2 == 0) and 1 or -1 end,
	function () return 0.1 end,
	function () return 0.25 end,
	function () return 0.5 end,
	function () return 0.9 end,
	function (i) return (i * 65536 // segment_frames) / 65536 end,
}
signal_frames = #segments * segment_frames

function test_signal (which, pos)
	if which == 1 then
		return (pos % 1000 + 1) / 2048
	elseif which == 2 then
		return -((pos % 777) + 1) / 2048
	end
	local segment = segments[pos // segment_frames + 1]
	return segment and segment (pos % segment_frames) or 0
end

function dsp_run (ins, outs, n_samples)
	local which = CtrlPorts:array ()[1]
	local start = Session:transport_sample ()
	local out = outs[1]:array ()
	for i = 1, n_samples do
		out[i] = test_signal (which, start + i - 1)
	end
end
