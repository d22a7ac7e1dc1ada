// The look-ups are the same calls on both systems; what differs is the headers that declare them,
// the socket services that Winsock needs started, and how a socket closes and an error reads.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "transport/error_text.h"
#include "transport/host_address.h"

namespace wbu::transport {
namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
int lastError() { return ::WSAGetLastError(); }
void closeSocket(SOCKET socket) { ::closesocket(socket); }
using AddressLength = int;

// The socket services for the length of one look-up; Winsock counts the starts.
class SocketServices {
 public:
  SocketServices() {
    WSADATA started{};
    started_ = ::WSAStartup(0x0101, &started) == 0;
  }
  ~SocketServices() {
    if (started_) ::WSACleanup();
  }
  SocketServices(const SocketServices&) = delete;
  SocketServices& operator=(const SocketServices&) = delete;

 private:
  bool started_ = false;
};

// getaddrinfo's results are Winsock error numbers.
std::string lookupFailureText(int result) { return errorText(result); }
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
int lastError() { return errno; }
void closeSocket(int socket) { ::close(socket); }
using AddressLength = socklen_t;

struct SocketServices {};  // POSIX sockets need no starting

std::string lookupFailureText(int result) {
  return result == EAI_SYSTEM ? errorText(errno) : ::gai_strerror(result);
}
#endif

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

NameLookup SystemHostAddresses::addressOfName() {
  [[maybe_unused]] const SocketServices services;
  NameLookup lookup;
  char name[256] = {};
  if (::gethostname(name, 255) != 0) {
    lookup.failure = errorText(lastError());
    return lookup;
  }
  lookup.name = name;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int result = ::getaddrinfo(name, nullptr, &hints, &found); result != 0 || found == nullptr) {
    lookup.failure = result != 0 ? lookupFailureText(result) : "no address";
    return lookup;
  }
  lookup.address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  if (lookup.address == 0) lookup.failure = "its address is 0.0.0.0";
  return lookup;
}

RouteLookup SystemHostAddresses::addressTowards(const SocketAddress& destination) {
  [[maybe_unused]] const SocketServices services;
  RouteLookup lookup;
  const NativeSocket probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (probe == kNoSocket) {
    lookup.failure = errorText(lastError());
    return lookup;
  }
  // A broadcast destination is refused to a socket that may not broadcast.
  const int enable = 1;
  ::setsockopt(probe, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enable), sizeof enable);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(destination.address);
  to.sin_port = htons(destination.port);
  sockaddr_in local{};
  AddressLength length = sizeof local;
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    lookup.failure = errorText(lastError());
  } else {
    lookup.address = ntohl(local.sin_addr.s_addr);
    if (lookup.address == 0) lookup.failure = "the system chose no address";
  }
  closeSocket(probe);
  return lookup;
}

HostAddress findHostAddress(HostAddressSource& source, const SocketAddress& broadcast) {
  HostAddress host;
  host.name = source.addressOfName();
  if (host.name.address != 0) {
    host.origin = HostAddress::Origin::Name;
    host.address = host.name.address;
    return host;
  }
  host.route = source.addressTowards(broadcast);
  if (host.route.address != 0) {
    host.origin = HostAddress::Origin::Route;
    host.address = host.route.address;
  }
  return host;
}

HostAddressWords describeHostAddress(const HostAddress& host, const SocketAddress& broadcast) {
  const std::string name = quoted(host.name.name);
  if (host.origin == HostAddress::Origin::Name) {
    return {"the host name " + name + " has the IPv4 address " + dottedAddress(host.address),
            "nothing to do"};
  }
  const std::string missing =
      host.name.name.empty() ? "the host's name cannot be read (" + host.name.failure + ")"
                             : "the host name " + name + " has no IPv4 address (" + host.name.failure + ")";
  const std::string put = host.name.name.empty() ? "set a host name and put it" : "put " + name;
  const std::string towards = dottedAddress(broadcast.address);
  if (host.origin == HostAddress::Origin::Route) {
    return {missing + "; the library takes " + dottedAddress(host.address) +
                ", this host's address towards " + towards,
            put + " in " + kHostsFile + " with this host's address on the bridges' segment, so that the " +
                "choice is yours"};
  }
  return {missing + ", and no route leads to " + towards + " (" + host.route.failure + ")",
          put + " in " + kHostsFile + " with this host's address on the bridges' segment"};
}

}  // namespace wbu::transport
