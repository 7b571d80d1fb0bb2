// The message the mail library hands to its transport, and the transport.
#pragma once

#include <string>
#include <vector>

namespace mapimsg {

struct Attachment {
  std::string path;
  std::string name;  // as the recipient sees it
};

struct Mail {
  std::vector<std::string> to, cc, bcc;
  std::string from;
  std::string subject;
  std::string text;
  std::vector<Attachment> files;
};

// A header value: line breaks and other control characters become blanks,
// so no caller text starts a header line of its own.
std::string HeaderSafe(const std::string& text);
// An address as "SMTP:x@y" or a name: the part a transport takes.
std::string Address(const char* name, const char* address);
// The RFC 5322 message, MIME multipart/mixed: the text, then each file in
// base64 under its name.  False (with *failed the file) when a file cannot
// be read.
bool Build(const Mail& mail, long now, std::string* out, std::string* failed);
// The transport setting split into words; "/usr/sbin/sendmail -t -i" when empty.
std::vector<std::string> TransportWords(const std::string& setting);
// Starts the transport from its words with the message on its standard
// input; its exit code, or -1 when it could not start or did not end normally.
int Deliver(const std::vector<std::string>& words, const std::string& message);

}  // namespace mapimsg
