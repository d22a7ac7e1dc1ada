#include "cli/component.h"

#include <string>

#include "cli/error.h"
#include "com/activation.h"
#include "com/registry.h"

namespace wbu::cli {
namespace {

std::string registryName() {
  try {
    return com::defaultRegistryPath().string();
  } catch (const com::RegistryError&) {
    return "the class registry (no home directory; set WBU_REGISTRY)";
  }
}

}  // namespace

IWbuTalk& ActivatedTalk::get() {
  if (!talk_) {
    void* object = nullptr;
    const HRESULT result = com::createInstance(CLSID_WbuTalk, IID_IWbuTalk, &object);
    if (FAILED(result) || object == nullptr) {
      throw CliError(ExitCode::Component,
                     "cannot create the WbuTalk component from " + registryName() + ": " +
                         com::describeHResult(result) +
                         "; the set-up registers it, or run: wbu-regsvr PATH/libWbuCore.so");
    }
    talk_.reset(static_cast<IWbuTalk*>(object));
  }
  return *talk_;
}

}  // namespace wbu::cli
