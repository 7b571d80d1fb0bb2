// The printing scheduler's client library, loaded on the first print job
// (see internal/lazylib.h).  Without it every call fails as an absent
// scheduler would, with a reason that says what is missing.
#include "internal/lazylib.h"

#include <cups/cups.h>


namespace {
void* Cups() {
  static void* const lib = pelquin::lazylib::Open("libcups.so.2");
  return lib;
}
}  // namespace

#pragma GCC visibility push(hidden)
extern "C" {

cups_dest_t* cupsGetNamedDest(http_t* http, const char* name, const char* instance) {
  PELQUIN_LAZY(Cups, cupsGetNamedDest);
  return real ? real(http, name, instance) : nullptr;
}

cups_dinfo_t* cupsCopyDestInfo(http_t* http, cups_dest_t* dest) {
  PELQUIN_LAZY(Cups, cupsCopyDestInfo);
  return real ? real(http, dest) : nullptr;
}

void cupsFreeDestInfo(cups_dinfo_t* dinfo) {
  PELQUIN_LAZY(Cups, cupsFreeDestInfo);
  if (real) real(dinfo);
}

void cupsFreeDests(int num_dests, cups_dest_t* dests) {
  PELQUIN_LAZY(Cups, cupsFreeDests);
  if (real) real(num_dests, dests);
}

int cupsGetDestMediaDefault(http_t* http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size) {
  PELQUIN_LAZY(Cups, cupsGetDestMediaDefault);
  return real ? real(http, dest, dinfo, flags, size) : 0;
}

int cupsAddOption(const char* name, const char* value, int num_options, cups_option_t** options) {
  PELQUIN_LAZY(Cups, cupsAddOption);
  return real ? real(name, value, num_options, options) : num_options;
}

void cupsFreeOptions(int num_options, cups_option_t* options) {
  PELQUIN_LAZY(Cups, cupsFreeOptions);
  if (real) real(num_options, options);
}

int cupsPrintFile2(http_t* http, const char* name, const char* filename, const char* title, int num_options,
                   cups_option_t* options) {
  PELQUIN_LAZY(Cups, cupsPrintFile2);
  return real ? real(http, name, filename, title, num_options, options) : 0;
}

ipp_status_t cupsLastError(void) {
  PELQUIN_LAZY(Cups, cupsLastError);
  return real ? real() : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

const char* cupsLastErrorString(void) {
  PELQUIN_LAZY(Cups, cupsLastErrorString);
  return real ? real() : "the printing library libcups.so.2 is not installed";
}

const char* cupsServer(void) {
  PELQUIN_LAZY(Cups, cupsServer);
  return real ? real() : "no printing library";
}

http_encryption_t cupsEncryption(void) {
  PELQUIN_LAZY(Cups, cupsEncryption);
  return real ? real() : HTTP_ENCRYPTION_IF_REQUESTED;
}

int ippPort(void) {
  PELQUIN_LAZY(Cups, ippPort);
  return real ? real() : 631;
}

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addrlist, int family,
                     http_encryption_t encryption, int blocking, int msec, int* cancel) {
  PELQUIN_LAZY(Cups, httpConnect2);
  return real ? real(host, port, addrlist, family, encryption, blocking, msec, cancel) : nullptr;
}

void httpClose(http_t* http) {
  PELQUIN_LAZY(Cups, httpClose);
  if (real) real(http);
}

}  // extern "C"
#pragma GCC visibility pop

// The library's header declares these with default visibility, which the
// pragma does not override: hidden here, so they never stand in for the
// library's own in a program that links it.
asm(".hidden cupsGetNamedDest\n.hidden cupsCopyDestInfo\n.hidden cupsFreeDestInfo\n.hidden cupsFreeDests\n"
    ".hidden cupsGetDestMediaDefault\n.hidden cupsAddOption\n.hidden cupsFreeOptions\n.hidden cupsPrintFile2\n"
    ".hidden cupsLastError\n.hidden cupsLastErrorString\n.hidden cupsServer\n.hidden cupsEncryption\n"
    ".hidden ippPort\n.hidden httpConnect2\n.hidden httpClose");
