#pragma once

// The design of frmEditEncryptKey in twips. The 40-bit design is the base; for 128-bit keys the
// window and both frames are 2080 twips wider, the buttons 2080 twips further right, the key boxes
// 2880 twips wider (38 characters instead of 14), and the string frame's instruction labels, string
// boxes and check box 960 twips further right, to its middle.

#include <array>

#include "core/key_text.h"
#include "core/main_window_layout.h"

namespace wbu::manager {

struct KeyDialogLayout {
  TwipSize window;  // outer size, border and caption included
  TwipSize client;
  // In the window.
  TwipRect fmeEncryptionString;
  TwipRect fmeWEPKeys;
  std::array<TwipRect, 2> optEncryptionStyle;  // over the top-left corner of its frame
  TwipRect cmdOK;
  TwipRect cmdCancel;
  TwipRect cmdHelp;
  // In their frame. lblInstruction 0 lies in fmeWEPKeys, 1-3 in fmeEncryptionString.
  std::array<TwipRect, 2> Picture1;
  std::array<TwipRect, 4> lblInstruction;
  std::array<TwipRect, 2> txtEncryptionString;
  TwipRect chkMaskEncryptionString;
  std::array<TwipRect, 4> optKeyToUse;  // keys 1-4
  std::array<TwipRect, 4> MaskEdBox1;   // keys 1-4
};

KeyDialogLayout keyDialogLayout(KeySize size);

}  // namespace wbu::manager
