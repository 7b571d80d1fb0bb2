// The suite's one secret store.  A secret the suite must send on (the
// remote-access password, a connection's login password) is kept only
// sealed: libsodium's secretbox under a random key that lives in a 0600
// file of the config folder ("secret.key", made on first use).  A profile
// item or a file holds only the sealed text, which is printable ASCII
// ("pqs1:" and base64 of nonce and box), so it fits any text field.
#pragma once

#include <cstddef>
#include <string>

// Seals `plain` into `out` (at most outSize bytes with the terminating NUL).
// An empty secret seals to the empty text.  false (out emptied) when the key
// cannot be had or the sealed text does not fit.
bool SEALSECRET(const char* plain, char* out, size_t outSize);
std::string SealSecret(const std::string& plain);  // empty on failure

// Opens a sealed text into `out`.  false (out emptied) for a text that is not
// sealed by this store's key, is damaged, or does not fit.  The empty text
// opens to the empty secret.
bool GETSECRET(const char* sealed, char* out, size_t outSize);

// True when `text` has the form of a sealed text (it may still fail to open).
bool ISSEALEDSECRET(const char* text);

// Wipes a buffer that held a secret.
void WIPESECRET(void* buffer, size_t size);
