-- Undulor in Ardour's headless Lua session (ardour7-lua), driven by tests/ardour/ardour-session.sh.
--
-- UNDULOR_STEP=create: a new session on the "None (Dummy)" backend with one stereo track per format
--   (the VST3 by name; the LV2 by its URI when UNDULOR_LV2_URI is set); parameters set and read back;
--   every preset the plug-in has listed by Ardour and loaded, the VST3's values compared with what
--   the preset holds, the LV2's latency with its mode's; the latency in Volume and Pitch; a second of
--   audio processed; the session saved, with the values written to UNDULOR_WORK/<format>-saved.txt.
-- UNDULOR_STEP=reopen: the saved session loaded in a fresh process; the values (VST3) and the latency
--   in Pitch back.
--
-- Prints one line per check; any failure ends the script with an error (non-zero exit status).

-- Each line out at once: a run cut off by its time limit still shows how far it came.
io.stdout:setvbuf ("line")

local step = os.getenv ("UNDULOR_STEP")
local work = os.getenv ("UNDULOR_WORK")
local lv2_uri = os.getenv ("UNDULOR_LV2_URI") or ""
local session_dir = work .. "/session"
local session_name = "undulor"
local parameter_count = 26 -- the plug-in's parameters; the host's bypass comes after them
local pitch_latency = 768 -- the Pitch centre delay, 16 ms at 48 kHz
local tolerance = 1e-4

local failures = 0

local function check (condition, message)
	if condition then
		print ("ok   " .. message)
	else
		print ("FAIL " .. message)
		failures = failures + 1
	end
end

-- Waits (the engine and the plug-in's threads running) until done() is true or 5 s pass.
local function wait_until (done)
	for _ = 1, 100 do
		if done () then
			return true
		end
		ARDOUR.LuaAPI.usleep (50000)
	end
	return done ()
end

local function read_values (path)
	local values = {}
	for line in io.lines (path) do
		local key, value = line:match ("^(%S+)%s+(%S+)$")
		if key then
			values[key] = tonumber (value)
		end
	end
	return values
end

local function write_values (path, values)
	local file = assert (io.open (path, "w"))
	for key, value in pairs (values) do
		file:write (string.format ("%s %.6f\n", key, value))
	end
	file:close ()
end

local function lines_of (path)
	local lines = {}
	for line in io.lines (path) do
		if line ~= "" then
			table.insert (lines, line)
		end
	end
	return lines
end

-- The parameters whose values differ from the expected ones (nil: none), described.
local function difference (format, insert, expected)
	local values = format.values (insert)
	local count, wrong = 0, {}
	for key, value in pairs (expected) do
		count = count + 1
		if values[key] == nil or math.abs (values[key] - value) > tolerance * math.max (1, math.abs (value)) then
			table.insert (wrong, string.format ("%s is %s, expected %.6f", format.label (insert, key),
			                                    tostring (values[key]), value))
		end
	end
	if count == 0 then
		return "no values to compare with"
	end
	if #wrong > 0 then
		table.sort (wrong)
		return table.concat (wrong, "; ")
	end
	return nil
end

local function insert_of (track)
	local processor = track:nth_plugin (0)
	assert (not processor:isnil (), track:name () .. " has no plug-in")
	return processor:to_insert ()
end

local function latency_of (insert)
	return insert:signal_latency ()
end

-- A format's parameters as Ardour holds them: the VST3's as its 26 control ports (normalised 0..1, as
-- the presets' files hold them), the LV2's as its properties (plain values, by parameter ID).
local vst3 = { name = "VST3", track = "Undulor VST3", id = "Undulor", type = ARDOUR.PluginType.VST3 }

function vst3.values (insert)
	local values = {}
	for i = 0, parameter_count - 1 do
		values[tostring (i)] = ARDOUR.LuaAPI.get_processor_param (insert, i, true)
	end
	return values
end

function vst3.set (insert, key, value)
	return ARDOUR.LuaAPI.set_processor_param (insert, tonumber (key), value)
end

function vst3.label (insert, key)
	return insert:plugin (0):parameter_label (tonumber (key))
end

-- A VST3 preset holds every parameter's normalised value (VST3-expected/<name>.txt).
vst3.preset_holds = "its values held"

function vst3.check_preset (insert, name)
	local expected = read_values (work .. "/VST3-expected/" .. name .. ".txt")
	wait_until (function () return difference (vst3, insert, expected) == nil end)
	return difference (vst3, insert, expected)
end

vst3.settings = { { "17", 0.8 }, { "24", 0.25 }, { "0", 0.0 } } -- Pitch Depth, Output, Volume Sync
vst3.volume = { "25", 0.0 }
vst3.pitch = { "25", 2 / 3 }
vst3.saved = { { "17", 0.3 }, { "24", 0.6 } }

local lv2 = { name = "LV2", track = "Undulor LV2", id = lv2_uri, type = ARDOUR.PluginType.LV2 }

function lv2.controls (insert)
	local automatable = insert:to_automatable ()
	local controls = {}
	-- Ardour names a property's control "property-<URI>", the plug-in's URI and ":<parameter ID>".
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		local id = control:name ():match ("^property%-.*:(%w+)$")
		if id then
			controls[id] = control
		end
	end
	return controls
end

function lv2.values (insert)
	local values = {}
	for id, control in pairs (lv2.controls (insert)) do
		values[id] = control:get_value ()
	end
	return values
end

function lv2.set (insert, key, value)
	local control = lv2.controls (insert)[key]
	assert (control, "the LV2 has no property " .. key)
	control:set_value (value, PBD.GroupControlDisposition.NoGroup)
	return true
end

function lv2.label (_, key)
	return key
end

-- Ardour 7.3 shows an LV2's property values only as it last set them itself, not as a preset (the
-- plug-in's state) leaves them: an LV2 preset shows in the latency it leaves, the Pitch centre delay
-- for the presets in Pitch (LV2-pitch-presets.txt), none for the others.
lv2.preset_holds = "its mode's latency reported"

function lv2.check_preset (insert, name)
	local pitch = false
	for _, pitch_name in ipairs (lines_of (work .. "/LV2-pitch-presets.txt")) do
		pitch = pitch or pitch_name == name
	end
	local expected = pitch and pitch_latency or 0
	wait_until (function () return latency_of (insert) == expected end)
	if latency_of (insert) ~= expected then
		return string.format ("latency %d, expected %d", latency_of (insert), expected)
	end
	return nil
end

lv2.settings = { { "pitchDepth", 80 }, { "output", -6 }, { "volumeSync", 0 } }
lv2.volume = { "target", 0 }
lv2.pitch = { "target", 2 }
lv2.saved = { { "pitchDepth", 30 }, { "output", 2.5 } }

local formats = { vst3 }
if lv2_uri ~= "" then
	table.insert (formats, lv2)
end


assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "the None (Dummy) backend is missing")

if step == "create" then
	local session = create_session (session_dir, session_name, 48000)
	assert (session, "could not create the session")
	print ("ok   session created on the None (Dummy) backend")

	for _, format in ipairs (formats) do
		local tracks = Session:new_audio_track (2, 2, nil, 1, format.track, ARDOUR.PresentationInfo.max_order,
		                                        ARDOUR.TrackMode.Normal, true)
		local track = tracks:front ()
		local processor = ARDOUR.LuaAPI.new_plugin (Session, format.id, format.type, "")
		assert (not processor:isnil (), format.name .. ": Ardour does not find the plug-in " .. format.id)
		track:add_processor_by_index (processor, 0, nil, true)
		local insert = insert_of (track)
		local plugin = insert:plugin (0)
		check (plugin:name () == "Undulor", format.name .. ": inserted by name, Ardour calls it " .. plugin:name ())

		-- The presets Ardour lists for the plug-in, each loaded and compared with the values it holds.
		local expected_names = lines_of (work .. "/" .. format.name .. "-preset-names.txt")
		local listed, count = {}, 0
		for preset in plugin:get_info ():get_presets (false):iter () do
			listed[preset.label] = true
			count = count + 1
		end
		local missing = {}
		for _, name in ipairs (expected_names) do
			if not listed[name] then
				table.insert (missing, name)
			end
		end
		check (#missing == 0, string.format ("%s: %d presets listed%s", format.name, count,
		                                     #missing == 0 and "" or ", missing: " .. table.concat (missing, ", ")))

		for _, name in ipairs (expected_names) do
			local preset = plugin:preset_by_label (name)
			if preset == nil or not preset.valid then
				check (false, format.name .. ": preset " .. name .. " found by its label")
			else
				print ("...  " .. format.name .. ": loading preset " .. name)
				local loaded = plugin:load_preset (preset)
				local wrong = format.check_preset (insert, name)
				check (loaded and wrong == nil, string.format ("%s: preset %s loaded, %s%s", format.name, name,
				                                               format.preset_holds, wrong and ": " .. wrong or ""))
			end
		end

		-- Parameters set through Ardour and read back.
		for _, setting in ipairs (format.settings) do
			format.set (insert, setting[1], setting[2])
			local expected = { [setting[1]] = setting[2] }
			local wrong = difference (format, insert, expected)
			check (wrong == nil, string.format ("%s: %s set to %s%s", format.name, format.label (insert, setting[1]),
			                                    tostring (setting[2]), wrong and ": " .. wrong or ""))
		end

		-- The latency: 0 in Volume, the centre delay in Pitch.
		format.set (insert, format.volume[1], format.volume[2])
		wait_until (function () return latency_of (insert) == 0 end)
		check (latency_of (insert) == 0, format.name .. ": latency in Volume " .. latency_of (insert))
		format.set (insert, format.pitch[1], format.pitch[2])
		wait_until (function () return latency_of (insert) == pitch_latency end)
		check (latency_of (insert) == pitch_latency, format.name .. ": latency in Pitch " .. latency_of (insert))

		-- The settings the saved session must bring back: Pitch, a depth and an output level of their own.
		for _, setting in ipairs (format.saved) do
			format.set (insert, setting[1], setting[2])
		end
		write_values (work .. "/" .. format.name .. "-saved.txt", format.values (insert))
	end

	-- A second of audio through both tracks.
	local start = Session:transport_sample ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait_until (function () return Session:transport_sample () > start + 48000 end)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	check (Session:transport_sample () > start + 48000,
	       "a second processed, the transport at sample " .. Session:transport_sample ())
	wait_until (function () return not Session:transport_rolling () end)

	check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")
	close_session ()
elseif step == "reopen" then
	local session = load_session (session_dir, session_name)
	assert (session, "could not load the saved session")
	print ("ok   saved session loaded in a fresh Ardour")

	for _, format in ipairs (formats) do
		local route = Session:route_by_name (format.track)
		assert (not route:isnil (), "the track " .. format.track .. " is gone")
		local insert = insert_of (route)
		-- Ardour 7.3 shows an LV2's property values only as it last set them itself (0 after a reopen):
		-- the LV2's restored settings show in its latency.
		if format == vst3 then
			local expected = read_values (work .. "/" .. format.name .. "-saved.txt")
			wait_until (function () return difference (format, insert, expected) == nil end)
			local wrong = difference (format, insert, expected)
			check (wrong == nil, format.name .. ": values as saved" .. (wrong and ": " .. wrong or ""))
		end
		wait_until (function () return latency_of (insert) == pitch_latency end)
		check (latency_of (insert) == pitch_latency, format.name .. ": latency in Pitch " .. latency_of (insert))
	end
	close_session ()
else
	error ("UNDULOR_STEP must be create or reopen")
end

if failures > 0 then
	error (failures .. " check(s) failed")
end
print ("all checks passed (" .. step .. ")")
