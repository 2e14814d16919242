// The GMime and libxml2 calls of this folder, each finding the real one when it is first made;
// libcurl's are platform/curl's.
#include "net_libraries.h"

#include "platform/curl/curl_library.h"

#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// GCC marks an AddressSanitizer build with __SANITIZE_ADDRESS__, and Clang answers through
// __has_feature below. Either one defines MORVIK_LSAN, which brings in the leak checker's
// interface that initGMime uses.
#define MORVIK_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This is the Clang branch. A compiler with neither test leaves MORVIK_LSAN undefined, and
// initGMime then runs without the disabler.
#define MORVIK_LSAN 1
#endif
#endif
#ifdef MORVIK_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace mail_transfer::internal {

// This is a function-local static, built on its first call and initialised thread-safely by the
// language's rules. Every GMime forwarder below and missingLibraries reach the same single object
// through it.
platform::SharedLibrary& gmime() {
    static platform::SharedLibrary libgmime("libgmime-3.0.so.0", "mail is not read or sent");
    return libgmime;
}

// This object is kept apart from gmime(). missingLibraries checks only curl and GMime, so a
// missing libxml2 never stops mail from being checked or sent.
platform::SharedLibrary& libxml2() {
    static platform::SharedLibrary library("libxml2.so.2", "HTML mail is shown as its source");
    return library;
}

// call_once lets a reading thread and a sending thread both call this first. One of them runs the
// body, and the other waits until it has finished, so neither uses GMime before the subtypes are
// registered.
void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef MORVIK_LSAN
        // GMime's type table drops the entries it registered itself when they are registered again,
        // once per process: no loss worth a sanitizer's report.
        __lsan::ScopedDisabler keepsItsTable;
#endif
        // g_mime_init comes first, since it is what fills the type table. The loop then replaces
        // the entries it made for the four subtypes, which is the re-registration the disabler
        // above is for.
        g_mime_init();
        // g_mime_part_get_type also goes through its forwarder, so the type it registers comes
        // from the same loaded library as the table it goes into.
        for (const char* subtype : kMessageSubtypes)
            g_mime_object_register_type("message", subtype, g_mime_part_get_type());
    });
}

// Curl is checked before GMime, and the first library that is not available ends the loop. With
// both missing, only curl's file is named. For example, missingLibraries(false, true) with GMime
// absent skips the null curl slot and names GMime's file as its SharedLibrary reports it.
QString missingLibraries(bool needsCurl, bool needsGMime) {
    // A flag that is false leaves its slot null, and the test below skips it. The initializer list
    // fixes the order: curl first, then GMime.
    for (platform::SharedLibrary* library :
         {needsCurl ? &platform::curl::library() : nullptr, needsGMime ? &gmime() : nullptr}) {
        if (library && !library->available())
            return QStringLiteral("メールに要るライブラリ %1 を読み込めません")
                .arg(QString::fromUtf8(library->file()));
    }
    // An empty string means everything the call needs is there. SendMailExMarked tests isEmpty and
    // only prefixes a line break to a non-empty answer.
    return {};
}

} // namespace mail_transfer::internal

using mail_transfer::internal::gmime;
using mail_transfer::internal::libxml2;

// These definitions give the program the GMime symbols that gmime.h declares, since it is not
// linked against the library. A name or parameter list that differs from the header's declaration
// would define some other function and leave the declared one undefined. Each forwarder names
// gmime() or libxml2(), so a call reaches the library it belongs to.
MORVIK_FORWARD(gmime(), gboolean, g_mime_content_type_is_type,
               (GMimeContentType * content_type, const char* type, const char* subtype),
               (content_type, type, subtype), FALSE)
MORVIK_FORWARD(gmime(), GMimeDataWrapper*, g_mime_data_wrapper_new_with_stream,
               (GMimeStream * stream, GMimeContentEncoding encoding), (stream, encoding), nullptr)
MORVIK_FORWARD(gmime(), ssize_t, g_mime_data_wrapper_write_to_stream,
               (GMimeDataWrapper * wrapper, GMimeStream* stream), (wrapper, stream), -1)
MORVIK_FORWARD_VOID(gmime(), g_mime_format_options_free, (GMimeFormatOptions * options), (options))
MORVIK_FORWARD(gmime(), GMimeFormatOptions*, g_mime_format_options_new, (void), (), nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_format_options_set_newline_format,
                    (GMimeFormatOptions * options, GMimeNewLineFormat newline), (options, newline))
MORVIK_FORWARD(gmime(), const char*, g_mime_header_get_raw_value, (GMimeHeader * header), (header), nullptr)
MORVIK_FORWARD(gmime(), GMimeHeader*, g_mime_header_list_get_header,
               (GMimeHeaderList * headers, const char* name), (headers, name), nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_init, (void), ())
MORVIK_FORWARD_VOID(gmime(), g_mime_message_add_mailbox,
                    (GMimeMessage * message, GMimeAddressType type, const char* name, const char* addr),
                    (message, type, name, addr))
MORVIK_FORWARD(gmime(), GDateTime*, g_mime_message_get_date, (GMimeMessage * message), (message), nullptr)
MORVIK_FORWARD(gmime(), GMimeObject*, g_mime_message_get_mime_part, (GMimeMessage * message), (message),
               nullptr)
MORVIK_FORWARD(gmime(), GMimeMessage*, g_mime_message_part_get_message, (GMimeMessagePart * part), (part),
               nullptr)
MORVIK_FORWARD(gmime(), GType, g_mime_message_part_get_type, (void), (), 0)
MORVIK_FORWARD(gmime(), GMimeMessage*, g_mime_message_new, (gboolean pretty_headers), (pretty_headers),
               nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_message_set_date, (GMimeMessage * message, GDateTime* date),
                    (message, date))
MORVIK_FORWARD_VOID(gmime(), g_mime_message_set_message_id, (GMimeMessage * message, const char* message_id),
                    (message, message_id))
MORVIK_FORWARD_VOID(gmime(), g_mime_message_set_mime_part, (GMimeMessage * message, GMimeObject* mime_part),
                    (message, mime_part))
MORVIK_FORWARD(gmime(), int, g_mime_multipart_get_count, (GMimeMultipart * multipart), (multipart), -1)
MORVIK_FORWARD(gmime(), GMimeObject*, g_mime_multipart_get_part, (GMimeMultipart * multipart, int index),
               (multipart, index), nullptr)
MORVIK_FORWARD(gmime(), GType, g_mime_multipart_get_type, (void), (), 0)
MORVIK_FORWARD(gmime(), GMimeContentType*, g_mime_object_get_content_type, (GMimeObject * object), (object),
               nullptr)
MORVIK_FORWARD(gmime(), const char*, g_mime_object_get_content_type_parameter,
               (GMimeObject * object, const char* name), (object, name), nullptr)
MORVIK_FORWARD(gmime(), GMimeHeaderList*, g_mime_object_get_header_list, (GMimeObject * object), (object),
               nullptr)
MORVIK_FORWARD(gmime(), GType, g_mime_object_get_type, (void), (), 0)
MORVIK_FORWARD_VOID(gmime(), g_mime_object_register_type,
                    (const char* type, const char* subtype, GType object_type), (type, subtype, object_type))
MORVIK_FORWARD_VOID(gmime(), g_mime_object_set_header,
                    (GMimeObject * object, const char* header, const char* value, const char* charset),
                    (object, header, value, charset))
MORVIK_FORWARD(gmime(), ssize_t, g_mime_object_write_to_stream,
               (GMimeObject * object, GMimeFormatOptions* options, GMimeStream* stream),
               (object, options, stream), -1)
MORVIK_FORWARD(gmime(), GMimeMessage*, g_mime_parser_construct_message,
               (GMimeParser * parser, GMimeParserOptions* options), (parser, options), nullptr)
MORVIK_FORWARD(gmime(), GMimeParser*, g_mime_parser_new_with_stream, (GMimeStream * stream), (stream),
               nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_parser_options_free, (GMimeParserOptions * options), (options))
MORVIK_FORWARD(gmime(), GMimeParserOptions*, g_mime_parser_options_new, (void), (), nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_parser_options_set_address_compliance_mode,
                    (GMimeParserOptions * options, GMimeRfcComplianceMode mode), (options, mode))
MORVIK_FORWARD_VOID(gmime(), g_mime_parser_options_set_parameter_compliance_mode,
                    (GMimeParserOptions * options, GMimeRfcComplianceMode mode), (options, mode))
MORVIK_FORWARD_VOID(gmime(), g_mime_parser_options_set_rfc2047_compliance_mode,
                    (GMimeParserOptions * options, GMimeRfcComplianceMode mode), (options, mode))
MORVIK_FORWARD(gmime(), GMimeDataWrapper*, g_mime_part_get_content, (GMimePart * mime_part), (mime_part),
               nullptr)
MORVIK_FORWARD(gmime(), const char*, g_mime_part_get_filename, (GMimePart * mime_part), (mime_part), nullptr)
MORVIK_FORWARD(gmime(), GType, g_mime_part_get_type, (void), (), 0)
MORVIK_FORWARD(gmime(), gboolean, g_mime_part_is_attachment, (GMimePart * mime_part), (mime_part), FALSE)
MORVIK_FORWARD_VOID(gmime(), g_mime_part_set_content, (GMimePart * mime_part, GMimeDataWrapper* content),
                    (mime_part, content))
MORVIK_FORWARD_VOID(gmime(), g_mime_part_set_content_encoding,
                    (GMimePart * mime_part, GMimeContentEncoding encoding), (mime_part, encoding))
MORVIK_FORWARD(gmime(), GByteArray*, g_mime_stream_mem_get_byte_array, (GMimeStreamMem * mem), (mem), nullptr)
MORVIK_FORWARD(gmime(), GType, g_mime_stream_mem_get_type, (void), (), 0)
MORVIK_FORWARD(gmime(), GMimeStream*, g_mime_stream_mem_new, (void), (), nullptr)
MORVIK_FORWARD(gmime(), GMimeStream*, g_mime_stream_mem_new_with_buffer, (const char* buffer, size_t len),
               (buffer, len), nullptr)
MORVIK_FORWARD(gmime(), GMimeTextPart*, g_mime_text_part_new_with_subtype, (const char* subtype), (subtype),
               nullptr)
MORVIK_FORWARD_VOID(gmime(), g_mime_text_part_set_charset, (GMimeTextPart * mime_part, const char* charset),
                    (mime_part, charset))
MORVIK_FORWARD(gmime(), char*, g_mime_utils_generate_message_id, (const char* fqdn), (fqdn), nullptr)
MORVIK_FORWARD(gmime(), const char*, internet_address_get_name, (InternetAddress * ia), (ia), nullptr)
MORVIK_FORWARD(gmime(), InternetAddressList*, internet_address_group_get_members,
               (InternetAddressGroup * group), (group), nullptr)
MORVIK_FORWARD(gmime(), GType, internet_address_group_get_type, (void), (), 0)
MORVIK_FORWARD(gmime(), InternetAddress*, internet_address_list_get_address,
               (InternetAddressList * list, int index), (list, index), nullptr)
MORVIK_FORWARD(gmime(), int, internet_address_list_length, (InternetAddressList * list), (list), -1)
MORVIK_FORWARD(gmime(), InternetAddressList*, internet_address_list_parse,
               (GMimeParserOptions * options, const char* str), (options, str), nullptr)
MORVIK_FORWARD(gmime(), const char*, internet_address_mailbox_get_addr, (InternetAddressMailbox * mailbox),
               (mailbox), nullptr)
MORVIK_FORWARD(gmime(), GType, internet_address_mailbox_get_type, (void), (), 0)
MORVIK_FORWARD_VOID(gmime(), internet_address_set_name, (InternetAddress * ia, const char* name), (ia, name))
MORVIK_FORWARD(gmime(), char*, internet_address_to_string,
               (InternetAddress * ia, GMimeFormatOptions* options, gboolean encode), (ia, options, encode),
               nullptr)

MORVIK_FORWARD(libxml2(), htmlParserCtxtPtr, htmlCreateMemoryParserCtxt, (const char* buffer, int size),
               (buffer, size), nullptr)
MORVIK_FORWARD(libxml2(), int, htmlCtxtUseOptions, (htmlParserCtxtPtr ctxt, int options), (ctxt, options), -1)
MORVIK_FORWARD_VOID(libxml2(), htmlFreeParserCtxt, (htmlParserCtxtPtr ctxt), (ctxt))
MORVIK_FORWARD(libxml2(), int, htmlParseDocument, (htmlParserCtxtPtr ctxt), (ctxt), -1)
MORVIK_FORWARD(libxml2(), xmlCharEncodingHandlerPtr, xmlFindCharEncodingHandler, (const char* name), (name),
               nullptr)
MORVIK_FORWARD_VOID(libxml2(), xmlFreeDoc, (xmlDocPtr doc), (doc))
MORVIK_FORWARD_VOID(libxml2(), xmlInitParser, (void), ())
MORVIK_FORWARD_VOID(libxml2(), xmlStopParser, (xmlParserCtxtPtr ctxt), (ctxt))
MORVIK_FORWARD(libxml2(), int, xmlSwitchToEncoding,
               (xmlParserCtxtPtr ctxt, xmlCharEncodingHandlerPtr handler), (ctxt, handler), -1)
