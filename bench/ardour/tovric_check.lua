-- A mirror of the judge in tests/support/test_signal.hpp, for Ardour, which cannot call it: it judges the signal of tovric_test_signal.lua (whose samples the signal_mirror test ties to the C++ signal); the rule_mirror test holds what it demands at each frame to what the C++ judge demands.
ardour {
	["type"]    = "dsp",
	name        = "Tovric Check",
	category    = "Utility",
	license     = "ISC",
	author      = "Kuvet",
	description = [[Placed after tovric on a track whose inputs are the Tovric Test Signal generators: checks every output sample against the two inputs at its position and counts, for the session script to read from its output parameters.]]
}

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1 } }
end

function dsp_params ()
	return {
		{ ["type"] = "output", name = "Checked", min = 0, max = 1e9 },
		{ ["type"] = "output", name = "Neither input", min = 0, max = 1e9 },
		{ ["type"] = "output", name = "Against the rule", min = 0, max = 1e9 },
		{ ["type"] = "output", name = "Input 1 at 0.5", min = 0, max = 1e9 },
		{ ["type"] = "output", name = "Samples at 0.5", min = 0, max = 1e9 },
	}
end

-- The signal's inputs, and what the rule demands in each of its segments
-- of 24000 frames. What the rule demands is worked out from the segment,
-- not by comparing the probability: NaN comparisons are not to be trusted
-- in every Lua build.
local function input1 (pos) return (pos % 1000 + 1) / 2048 end
local function input2 (pos) return -((pos % 777) + 1) / 2048 end
-- 1: Input 1 always, 2: Input 2 always, 0: either, 0.5: either, counted.
local function demanded (pos)
	local segment = pos // 24000
	if segment == 0 then return 1 end
	if segment == 2 or segment == 3 then return 2 end
	if segment == 4 then return (pos % 2 == 0) and 1 or 2 end
	if segment == 7 then return 0.5 end
	return 0
end

local checked, neither, wrong, first_half, half = 0, 0, 0, 0, 0

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_sample ()
	local a = ins[1]:array ()
	-- Only while the transport rolls (the export): positions are then real.
	if Session:transport_rolling () then
		for i = 1, n_samples do
			local pos = start + i - 1
			-- Samples are 32-bit floats; the signals are exact in them.
			local v, rule = a[i], demanded (pos)
			local is1, is2 = v == input1 (pos), v == input2 (pos)
			checked = checked + 1
			if not is1 and not is2 then
				neither = neither + 1
			elseif (rule == 1 and not is1) or (rule == 2 and not is2) then
				wrong = wrong + 1
			end
			if rule == 0.5 then
				half = half + 1
				if is1 then first_half = first_half + 1 end
			end
		end
	end
	if ins[1] ~= outs[1] then
		ARDOUR.DSP.copy_vector (outs[1]:offset (0), ins[1]:offset (0), n_samples)
	end
	local ctrl = CtrlPorts:array ()
	ctrl[1], ctrl[2], ctrl[3], ctrl[4], ctrl[5] = checked, neither, wrong, first_half, half
end
