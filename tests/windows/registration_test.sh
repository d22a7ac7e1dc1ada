#!/usr/bin/env bash
# regsvr32 registers WbuCore.dll under HKEY_CLASSES_ROOT with exactly the component's keys, a second
# registration replaces an older one, and regsvr32 /u removes them again, after which activation
# fails with "class not registered".
source "$(dirname "$0")/wine_session.sh"

clsid='{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}'
libid='{1941BFE4-73E6-49BF-AABD-CE3AE5B932F2}'
iid='{678CEB8F-7FA6-4D31-BEB2-C616C96B80F5}'

# A key's whole subtree as reg query lists it, without blank lines; empty when it does not exist.
tree() {
  local listing
  listing=$(wine reg query "$1" /s 2>/dev/null) || return 0
  grep -v '^$' <<<"$listing" || true
}

registration() {
  tree 'HKCR\WbuCore.WbuTalk.1'
  tree 'HKCR\WbuCore.WbuTalk'
  tree "HKCR\\CLSID\\$clsid"
}

expected_registration() {
  cat <<REG
HKEY_CLASSES_ROOT\\WbuCore.WbuTalk.1
    (Default)    REG_SZ    WbuTalk Class
HKEY_CLASSES_ROOT\\WbuCore.WbuTalk.1\\CLSID
    (Default)    REG_SZ    $clsid
HKEY_CLASSES_ROOT\\WbuCore.WbuTalk
    (Default)    REG_SZ    WbuTalk Class
HKEY_CLASSES_ROOT\\WbuCore.WbuTalk\\CLSID
    (Default)    REG_SZ    $clsid
HKEY_CLASSES_ROOT\\WbuCore.WbuTalk\\CurVer
    (Default)    REG_SZ    WbuCore.WbuTalk.1
HKEY_CLASSES_ROOT\\CLSID\\$clsid
    (Default)    REG_SZ    WbuTalk Class
HKEY_CLASSES_ROOT\\CLSID\\$clsid\\InprocServer32
    (Default)    REG_SZ    $module
    ThreadingModel    REG_SZ    Apartment
HKEY_CLASSES_ROOT\\CLSID\\$clsid\\ProgID
    (Default)    REG_SZ    WbuCore.WbuTalk.1
HKEY_CLASSES_ROOT\\CLSID\\$clsid\\Programmable
HKEY_CLASSES_ROOT\\CLSID\\$clsid\\TypeLib
    (Default)    REG_SZ    $libid
HKEY_CLASSES_ROOT\\CLSID\\$clsid\\VersionIndependentProgID
    (Default)    REG_SZ    WbuCore.WbuTalk
REG
}

client=$WINDOWS_BIN/wbu_com_client.exe
# What installers and clients read from the module itself.
identity=$(wine "$client" module "$module") || true
[[ "$(tail -n 1 <<<"$identity")" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]] || fail "the module's identity: $identity"

activation=$(wine "$client" activate) || true
[ "$activation" = "activation failed: 0x80040154" ] || fail "activation before registration: $activation"

register_module || fail "regsvr32 exited with $?"
diff -u <(expected_registration) <(registration) || fail "the registration's keys differ"
# The type library is registered too, and with it the interface.
tree "HKCR\\TypeLib\\$libid\\1.0" | grep -qx '    (Default)    REG_SZ    WbuCore 1.0 Type Library' ||
  fail "type library not registered"
tree "HKCR\\Interface\\$iid" | grep -qx '    (Default)    REG_SZ    IWbuTalk' || fail "interface not registered"
wine "$client" activate || fail "activation after registration"

# Left-overs of an older registration go; what else lives under CLSID stays.
wine reg add "HKCR\\CLSID\\$clsid\\LocalServer32" /ve /d old.exe /f >/dev/null
wine reg add "HKCR\\CLSID\\$clsid\\Programmable\\Old" /ve /d old /f >/dev/null
wine reg add 'HKCR\CLSID\{00000000-1111-2222-3333-444444444444}' /ve /d neighbour /f >/dev/null
register_module || fail "second regsvr32 exited with $?"
diff -u <(expected_registration) <(registration) || fail "a second registration left older keys"

unregister_module || fail "regsvr32 /u exited with $?"
remaining=$(registration; tree "HKCR\\TypeLib\\$libid"; tree "HKCR\\Interface\\$iid")
[ -z "$remaining" ] || fail "regsvr32 /u left: $remaining"
tree 'HKCR\CLSID\{00000000-1111-2222-3333-444444444444}' | grep -q neighbour || fail "unregistration removed another class"
activation=$(wine "$client" activate) || true
[ "$activation" = "activation failed: 0x80040154" ] || fail "activation after unregistration: $activation"
echo "registration: keys as expected, replaced, removed"
