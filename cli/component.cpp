/*
 * Creates the object on the first get() and hands the same one back afterwards; a failed attempt
 * stores nothing, so a later call tries again.
 */
#include "cli/component.h"

#include <string>

#include "cli/error.h"
#include "com/activation.h"

namespace wbu::cli {

IWbuTalk& ActivatedTalk::get() {
  if (!talk_) {
    void* object = nullptr;
    const HRESULT result = com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, &object);
    if (FAILED(result) || object == nullptr) {
      throw CliError(ExitCode::Component,
                     "cannot create the WbuTalk component from " + com::classRegistryName() + ": " +
                         com::describeHResult(result) +
                         "; the set-up registers it, or run: " + com::registrationCommand("WbuCore"));
    }
    // From here the unique_ptr owns the reference, and its deleter releases it.
    talk_.reset(static_cast<IWbuTalk*>(object));
  }
  return *talk_;
}

}  // namespace wbu::cli
