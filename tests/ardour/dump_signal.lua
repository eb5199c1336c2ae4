-- Writes what tovric_test_signal.lua generates, as raw little-endian float
-- frames (Input 1, Input 2, Probability), for judge_render same.
-- Usage: lua5.3 dump_signal.lua tovric_test_signal.lua OUT.raw
ardour = function () end
dofile (arg[1])
local out = assert (io.open (arg[2], "wb"))
for pos = 0, signal_frames - 1 do
	out:write (string.pack ("<fff", test_signal (1, pos), test_signal (2, pos), test_signal (3, pos)))
end
out:close ()
