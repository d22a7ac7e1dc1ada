#pragma once

// Marks the functions that libWbuOle exports; everything else in it is built hidden.
#if defined(__GNUC__)
#define WBU_OLE_API __attribute__((visibility("default")))
#else
#define WBU_OLE_API
#endif
