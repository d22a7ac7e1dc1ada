' What a scripting administrator does with WbuCore: create the object by its ProgID, scan, list
' the bridges and read a value. Prints one line per bridge, one per failed check, then
' "N passed, N failed" (cscript's exit code does not tell).
Option Explicit
Dim passed, failed
passed = 0
failed = 0

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub

On Error Resume Next
Dim talk
Set talk = CreateObject("WbuCore.WbuTalk")
Check Err.Number = 0, "CreateObject: " & Hex(Err.Number) & " " & Err.Description
Err.Clear

talk.OpenSession
Check Err.Number = 0, "OpenSession: " & Hex(Err.Number)
talk.Scan
Check Err.Number = 0, "Scan: " & Hex(Err.Number)

Dim count, i, name, ip, essid, version
talk.GetDeviceCount count
Check Err.Number = 0 And count = 2, "GetDeviceCount: " & count & " " & Hex(Err.Number)
For i = 0 To count - 1
  talk.GetStationName name, i
  talk.GetIpAddressStr ip, i
  talk.GetFirmwareVersion version, i
  Check Err.Number = 0, "identity of bridge " & i & ": " & Hex(Err.Number)
  WScript.Echo i & " " & name & " " & ip & " " & version
Next
Check name = "bridge-002", "the last name: " & name

talk.GetESSID essid, "public", 1
Check Err.Number = 0 And essid = "area-2", "GetESSID: " & essid & " " & Hex(Err.Number)

' A refused password fails the call, which a script sees as an error, and the variable keeps its value.
Err.Clear
talk.GetESSID essid, "wrong", 1
Check Err.Number <> 0 And essid = "area-2", "GetESSID with a wrong password: " & essid & " " & Hex(Err.Number)
Err.Clear

talk.CloseSession
Check Err.Number = 0, "CloseSession: " & Hex(Err.Number)
WScript.Echo passed & " passed, " & failed & " failed"
