/*
 * Reads and writes single configuration values. The ValuePath overloads build an item with
 * pathItem and pass it to the PathItem overloads, which encode it as a list of one, send one
 * request and reduce the reply to a status; a read also decodes the answer into that same item.
 */
#include "device/configuration.h"

namespace wbu::device {

std::string encryptionKeyName(int keyNumber) { return "encryption key " + std::to_string(keyNumber); }

protocol::PathItem pathItem(ValuePath path, std::string_view value) {
  // The views are copied into strings, so the item stays valid after the caller's text is gone.
  // The third member is left empty; a caller that needs it set passes its own item.
  return {std::string(path.section), std::string(path.group), std::nullopt, std::string(path.name),
          std::string(value)};
}

ValueRead readValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                    protocol::PathItem item) {
  const session::Reply reply =
      session::request(session, deviceId, protocol::RequestCode::REQ_GET_VALUES,
                       protocol::encodeGetValues(password, std::span<const protocol::PathItem>(&item, 1)));
  ValueRead read;
  read.status = reply.status;
  if (reply.status == protocol::Status::Success) {
    // The decoder's status replaces that of the exchange, so a read can still fail after a
    // successful reply. The value is moved out either way, which is why callers must look at the
    // status first.
    read.status = protocol::decodeGetValuesAnswer(reply.data, std::span<protocol::PathItem>(&item, 1));
    read.value = std::move(item.value);
  }
  return read;
}

ValueRead readValue(session::Session& session, std::uint32_t deviceId, std::string_view password, ValuePath path) {
  return readValue(session, deviceId, password, pathItem(path));
}

protocol::Status writeValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                            protocol::PathItem item) {
  return session::request(session, deviceId, protocol::RequestCode::REQ_SET_VALUES,
                          protocol::encodeSetValues(password, std::span<const protocol::PathItem>(&item, 1)))
      .status;
}

protocol::Status writeValue(session::Session& session, std::uint32_t deviceId, std::string_view password,
                            ValuePath path, std::string_view value) {
  return writeValue(session, deviceId, password, pathItem(path, value));
}

}  // namespace wbu::device
