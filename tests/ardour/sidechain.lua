-- Feeds a sidechain input from source tracks, one send per source into one
-- sidechain port each, as the sidechain port's source menu does in the GUI.
-- Loaded with dofile by the Ardour test and the instance benchmark.
return function (session, sidechain, sources)
	for port, source in ipairs (sources) do
		local send = ARDOUR.LuaAPI.new_send (session, source, source:main_outs ())
		assert (not send:isnil (), "no send from " .. source:name ())
		local io = send:to_send ():output ()
		io:disconnect_all (nil)
		while io:n_ports ():n_audio () > 1 do
			io:remove_port (io:audio (io:n_ports ():n_audio () - 1), nil)
		end
		assert (io:audio (0):connect (sidechain:audio (port - 1):name ()) == 0)
	end
end
