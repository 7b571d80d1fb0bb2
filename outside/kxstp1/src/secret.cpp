// The secret store: secretbox under a per-user random key.
#include "kxstp1_secret.h"

#include <sodium.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "windows.h"

namespace {

// Sealed text is this prefix followed by the base64 of nonce (24 bytes), authentication tag (16)
// and ciphertext, in that order. A 5-byte secret gives 45 bytes, so 60 base64 characters and 65 in
// all.
constexpr const char kPrefix[] = "pqs1:";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;
// A sealed text longer than this is refused before it is decoded.
constexpr size_t kMaxSealed = 4096;

std::string KeyPath() { return std::string(PelquinConfigDir()) + "/secret.key"; }

bool ReadAll(int fd, unsigned char* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    // A read may return fewer bytes than asked, so the loop continues from what it has; end of
    // file before size bytes counts as failure.
    ssize_t n = read(fd, buf + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (size_t)n;
  }
  return true;
}

// The key, made once with a 0600 file; a second program racing to make it
// takes the one that won the exclusive create.
bool LoadKey(unsigned char key[crypto_secretbox_KEYBYTES]) {
  if (sodium_init() < 0) return false;
  PelquinEnsureFolders();
  const std::string path = KeyPath();
  // When no key exists, the first pass puts one in place and the second reads it back through the
  // same checks.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat st{};
      // A key file that fails these checks ends the call instead of being replaced, because a new
      // key could not open texts sealed under the old one. Mode 0640, for example, leaves 040
      // after the mask and is refused.
      bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                (st.st_mode & 077) == 0 && st.st_size == (off_t)crypto_secretbox_KEYBYTES &&
                ReadAll(fd, key, crypto_secretbox_KEYBYTES);
      close(fd);
      return ok;
    }
    if (errno != ENOENT) return false;
    // Made under a temporary name and linked into place, so no reader ever
    // sees a half-written key.
    std::string temp = path + ".XXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable, terminated copy.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int tfd = mkstemp(name.data());
    if (tfd < 0) return false;
    fchmod(tfd, 0600);
    unsigned char fresh[crypto_secretbox_KEYBYTES];
    randombytes_buf(fresh, sizeof fresh);
    bool written = write(tfd, fresh, sizeof fresh) == (ssize_t)sizeof fresh && fsync(tfd) == 0;
    sodium_memzero(fresh, sizeof fresh);
    close(tfd);
    // link fails when the path already exists, where rename would replace the key another program
    // may already have used.
    bool linked = written && link(name.data(), path.c_str()) == 0;
    unlink(name.data());
    if (!written) return false;
    if (!linked && errno != EEXIST) return false;
    // Loop: read the key that is in place now (ours or the other program's).
  }
  return false;
}

}  // namespace

bool ISSEALEDSECRET(const char* text) {
  return text && std::strncmp(text, kPrefix, kPrefixLen) == 0;
}

void WIPESECRET(void* buffer, size_t size) {
  if (buffer && size) sodium_memzero(buffer, size);
}

// An empty result means either empty input or no usable key; SEALSECRET handles empty input first
// so that it can tell them apart.
std::string SealSecret(const std::string& plain) {
  if (plain.empty()) return std::string();
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!LoadKey(key)) return std::string();
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  // Each call draws a new nonce, so sealing the same text twice gives different results. It is
  // stored in front because opening needs it.
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, (const unsigned char*)plain.data(),
                        plain.size(), box.data(), key);
  sodium_memzero(key, sizeof key);
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(kPrefix);
  std::vector<char> b64(sodium_base64_ENCODED_LEN(box.size(), variant));
  sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), variant);
  out += b64.data();
  return out;
}

bool SEALSECRET(const char* plain, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  // Set before any other check, so a failed call leaves an empty string.
  out[0] = '\0';
  if (!plain || !*plain) return true;
  std::string sealed = SealSecret(plain);
  if (sealed.empty() || sealed.size() + 1 > outSize) return false;
  std::memcpy(out, sealed.c_str(), sealed.size() + 1);
  return true;
}

bool GETSECRET(const char* sealed, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = '\0';
  if (!sealed || !*sealed) return true;
  if (!ISSEALEDSECRET(sealed)) return false;
  const char* b64 = sealed + kPrefixLen;
  // Looks one character past the limit, enough to detect an overlong text without scanning all of
  // it.
  size_t b64len = strnlen(b64, kMaxSealed + 1);
  if (b64len > kMaxSealed) return false;
  std::vector<unsigned char> box(std::max<size_t>(b64len, 1));  // never a null buffer
  size_t boxLen = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(box.data(), box.size(), b64, b64len, nullptr, &boxLen, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // Keeps the unsigned subtraction below from wrapping; exactly 40 bytes is a valid box with an
  // empty secret.
  if (boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return false;
  size_t plainLen = boxLen - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  if (plainLen + 1 > outSize) return false;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!LoadKey(key)) return false;
  std::vector<unsigned char> plain(plainLen + 1);
  int r = crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                     boxLen - crypto_secretbox_NONCEBYTES, box.data(), key);
  sodium_memzero(key, sizeof key);
  // The tag did not match: the text was altered or sealed under another key.
  if (r != 0) return false;
  std::memcpy(out, plain.data(), plainLen);
  out[plainLen] = '\0';
  sodium_memzero(plain.data(), plain.size());
  return true;
}
