#pragma once
// libcurl, GMime and libxml2, which the program is not linked against: net_libraries.cpp forwards
// every GMime and libxml2 call of this folder, platform/curl every libcurl one, to the library opened
// at the first call (platform/shared_library.h), so that they and their thirty-odd libraries (TLS,
// Kerberos, LDAP, SSH, GPGME, …) are loaded only when mail is first checked, read or sent; libxml2
// only when an HTML text is first shown.
#include "platform/shared_library.h"

#include <QString>

namespace mail_transfer::internal {

platform::SharedLibrary& gmime();
platform::SharedLibrary& libxml2();

// g_mime_init, once per process, for reading and sending alike. A message inside a message
// (message/rfc822, /rfc2822, /global, /news) is then a plain part to GMime: its bytes are read as a
// message of their own (mime.cpp), with the care its top-level header block gets, since GMime's
// parser of the address fields inside it loses memory on some broken texts.
void initGMime();
inline constexpr const char* kMessageSubtypes[] = {"rfc822", "rfc2822", "global", "news"};

// Empty when the libraries a call needs are there; else why not, in Japanese, for the user. GMime
// comes with GObject, whose calls are forwarded by platform/gobject.
QString missingLibraries(bool needsCurl, bool needsGMime);

} // namespace mail_transfer::internal
