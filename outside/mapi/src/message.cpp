#include "message.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mapimsg {

std::string HeaderSafe(const std::string& text) {
  std::string out;
  for (char c : text) out += (unsigned char)c < 0x20 || c == 0x7F ? ' ' : c;
  return out;
}

std::string Address(const char* name, const char* address) {
  std::string a = address ? address : "";
  if (a.size() > 5 && strncasecmp(a.c_str(), "SMTP:", 5) == 0) a = a.substr(5);
  if (a.empty()) a = name ? name : "";
  return HeaderSafe(a);
}

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Lines(const std::string& data) {
  std::string out;
  size_t col = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = (uint32_t)(unsigned char)data[i] << 16;
    if (i + 1 < data.size()) v |= (uint32_t)(unsigned char)data[i + 1] << 8;
    if (i + 2 < data.size()) v |= (uint32_t)(unsigned char)data[i + 2];
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kB64[v & 63] : '=';
    if ((col += 4) >= 76) {
      out += "\n";
      col = 0;
    }
  }
  if (col) out += "\n";
  return out;
}

// A quoted parameter value: no quotes or backslashes of its own.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : HeaderSafe(s)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& a : list) {
    if (a.empty()) continue;
    if (!out.empty()) out += ", ";
    out += HeaderSafe(a);
  }
  return out;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool Build(const Mail& mail, long now, std::string* out, std::string* failed) {
  std::vector<std::string> contents;
  for (const Attachment& f : mail.files) {
    std::ifstream in(f.path, std::ios::binary);
    if (!in) {
      if (failed) *failed = f.path;
      return false;
    }
    std::ostringstream data;
    data << in.rdbuf();
    contents.push_back(data.str());
  }
  // A boundary that no part contains.
  std::mt19937_64 rng(std::random_device{}());
  std::string boundary;
  for (bool clash = true; clash;) {
    char b[64];
    std::snprintf(b, sizeof b, "=_pelquin_%016llx", (unsigned long long)rng());
    boundary = b;
    clash = mail.text.find(boundary) != std::string::npos;
  }
  std::ostringstream m;
  if (!mail.from.empty()) m << "From: " << HeaderSafe(mail.from) << "\n";
  if (!mail.to.empty()) m << "To: " << Join(mail.to) << "\n";
  if (!mail.cc.empty()) m << "Cc: " << Join(mail.cc) << "\n";
  if (!mail.bcc.empty()) m << "Bcc: " << Join(mail.bcc) << "\n";
  m << "Subject: " << HeaderSafe(mail.subject) << "\n";
  char date[64];
  time_t t = (time_t)now;
  struct tm tmv;
  localtime_r(&t, &tmv);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S %z", &tmv);
  m << "Date: " << date << "\n";
  m << "MIME-Version: 1.0\n";
  m << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\n\n";
  m << "This is a multi-part message in MIME format.\n";
  m << "--" << boundary << "\n";
  m << "Content-Type: text/plain; charset=ISO-8859-1\n";
  m << "Content-Transfer-Encoding: base64\n\n";
  m << Base64Lines(mail.text);
  for (size_t i = 0; i < mail.files.size(); ++i) {
    std::string name = mail.files[i].name.empty() ? BaseName(mail.files[i].path) : mail.files[i].name;
    m << "--" << boundary << "\n";
    m << "Content-Type: application/octet-stream; name=" << Quoted(name) << "\n";
    m << "Content-Disposition: attachment; filename=" << Quoted(name) << "\n";
    m << "Content-Transfer-Encoding: base64\n\n";
    m << Base64Lines(contents[i]);
  }
  m << "--" << boundary << "--\n";
  *out = m.str();
  return true;
}

std::vector<std::string> TransportWords(const std::string& setting) {
  std::vector<std::string> words;
  std::istringstream in(setting);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) words = {"/usr/sbin/sendmail", "-t", "-i"};
  return words;
}

int Deliver(const std::vector<std::string>& words, const std::string& message) {
  if (words.empty()) return -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[0], 0);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[0]);
  // A transport that ends early must not end this program.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = write(fds[1], message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mapimsg
