ardour {
	["type"]    = "dsp",
	name        = "Tovric Test Signal",
	category    = "Utility",
	license     = "ISC",
	author      = "Kuvet",
	description = [[One of the three signals the tovric Ardour test feeds the plugin, each a function of the timeline position alone, so that a render can be checked sample by sample. check_render.cpp defines the same signals.]]
}

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1 } }
end

function dsp_params ()
	return { { ["type"] = "input", name = "Signal", min = 1, max = 3, default = 1, integer = true,
	           doc = "1: input 1, 2: input 2, 3: probability" } }
end

-- Input 1 and Input 2 never share a value (opposite signs), so every output
-- sample names its source. The probability runs through five one-second
-- segments: 1 or more, below 0, NaN, +1 and -1 alternating, and 0.5.
local function signal (which, pos)
	if which == 1 then
		return (pos % 1000 + 1) / 2048
	elseif which == 2 then
		return -((pos % 777) + 1) / 2048
	end
	local segment = pos // 48000
	if segment == 0 then
		return (pos % 2 == 0) and 1 or 2.5
	elseif segment == 1 then
		return -((pos % 3) + 1) * 0.25
	elseif segment == 2 then
		return 0 / 0
	elseif segment == 3 then
		return (pos % 2 == 0) and 1 or -1
	end
	return 0.5
end

function dsp_run (ins, outs, n_samples)
	local which = CtrlPorts:array ()[1]
	local start = Session:transport_sample ()
	local out = outs[1]:array ()
	for i = 1, n_samples do
		out[i] = signal (which, start + i - 1)
	end
end
