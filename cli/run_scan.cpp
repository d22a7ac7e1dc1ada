#include "cli/run_scan.h"

#include <cstdlib>

#include "cli/error.h"
#include "cli/text.h"
#include "com/bstr.h"

namespace wbu::cli {
namespace {

using TextGetter = HRESULT (WBU_STDMETHODCALLTYPE IWbuTalk::*)(BSTR*, INT);

std::string readText(IWbuTalk& talk, TextGetter getter, INT index, std::string_view what) {
  com::Bstr value;
  if ((talk.*getter)(value.out(), index) != S_OK) {
    throw CliError(ExitCode::Internal,
                   "the component gave no " + std::string(what) + " for bridge " + std::to_string(index));
  }
  return utf8FromUtf16(value.view());
}

// The library has just reported the step that failed, and why, on standard error.
std::string sessionFailure() {
  const std::string cause = ": the report above names the step that failed; wbu doctor checks each one";
  if (const char* endpoint = std::getenv("WBU_ENDPOINT")) {
    return "cannot open a session on WBU_ENDPOINT=" + printable(endpoint) + cause;
  }
  return "cannot open a session on UDP port 20035" + cause;
}

}  // namespace

RunScan::~RunScan() {
  if (open_) talk_().CloseSession();
}

const std::vector<BridgeIdentity>& RunScan::bridges() {
  if (!scanned_) rescan();
  return bridges_;
}

void RunScan::rescan() {
  IWbuTalk& talk = talk_();
  if (!open_) {
    if (talk.OpenSession() != S_OK) throw CliError(ExitCode::Session, sessionFailure());
    open_ = true;
  }
  scanned_ = false;
  bridges_.clear();
  if (talk.Scan() != S_OK) {
    throw CliError(ExitCode::Session, "the scan failed: the segment could not be read");
  }
  INT count = 0;
  if (talk.GetDeviceCount(&count) != S_OK) {
    throw CliError(ExitCode::Internal, "the component gave no device count");
  }
  for (INT index = 0; index < count; ++index) {
    bridges_.push_back({
        .index = index,
        .ip = readText(talk, &IWbuTalk::GetIpAddressStr, index, "IP address"),
        .mac = readText(talk, &IWbuTalk::GetMacAddressStr, index, "MAC address"),
        .station = readText(talk, &IWbuTalk::GetStationName, index, "station name"),
        .essid = readText(talk, &IWbuTalk::GetESSIDEx, index, "ESSID"),
        .serial = readText(talk, &IWbuTalk::GetDeviceSerialNumber, index, "serial number"),
        .firmware = readText(talk, &IWbuTalk::GetFirmwareVersion, index, "firmware version"),
    });
  }
  scanned_ = true;
}

const Secret* RunScan::typedPassword(const BridgeIdentity& bridge) const {
  const auto found = typed_.find(bridge.mac);
  return found == typed_.end() ? nullptr : &found->second;
}

const Secret& RunScan::keepTypedPassword(const BridgeIdentity& bridge, Secret password) {
  typed_.erase(bridge.mac);
  return typed_.emplace(bridge.mac, std::move(password)).first->second;
}

void RunScan::forgetTypedPassword(const BridgeIdentity& bridge) { typed_.erase(bridge.mac); }

void RunScan::warnOnce(std::ostream& err, const std::string& warning) {
  if (warnings_.insert(warning).second) err << warning << std::flush;
}

}  // namespace wbu::cli
