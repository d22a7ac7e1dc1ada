#pragma once

// Marks the functions that libWbuOle exports; everything else in it is built hidden. On Windows
// the platform's own OLE libraries take its place and our part is linked in statically.
#if defined(__GNUC__) && !defined(_WIN32)
#define WBU_OLE_API __attribute__((visibility("default")))
#else
#define WBU_OLE_API
#endif
