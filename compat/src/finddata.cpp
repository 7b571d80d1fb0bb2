// Conversions between the DOS find record and the Win32-shaped find record.
#include "compat.h"

BOOL FindDataFromDos(const DOSFINDDATA* dos, WIN16_FIND_DATA* fd) {
  if (!fd) return 0;
  fd->Clear();
  if (!dos) return 0;
  fd->SetAttributes(dos->attrib);
  FILETIME16 t{};
  BOOL ok = DosDateTimeToFileTime(dos->wr_date, dos->wr_time, &t);
  fd->SetCreationTime(t);
  fd->SetLastAccessTime(t);
  fd->SetLastWriteTime(t);
  fd->SetSizeHigh(0);
  fd->SetSizeLow(dos->size);
  // The long Linux name goes into the 260-byte name so that it is not lost;
  // the short name keeps the DOS name.
  std::string shortName = compat_le::GetText(reinterpret_cast<const BYTE*>(dos->name), sizeof dos->name);
  std::string longName = compat_le::GetText(reinterpret_cast<const BYTE*>(dos->longName), sizeof dos->longName);
  fd->SetFileName(longName.empty() ? shortName.c_str() : longName.c_str());
  fd->SetShortName(shortName.c_str());
  std::memcpy(fd->DosState(), dos->reserved, sizeof dos->reserved);
  return ok;
}

BOOL FindDataToDos(const WIN16_FIND_DATA* fd, DOSFINDDATA* dos) {
  if (!dos) return 0;
  std::memset(dos, 0, sizeof *dos);
  if (!fd) return 0;
  std::memcpy(dos->reserved, fd->DosState(), sizeof dos->reserved);
  dos->attrib = BYTE(fd->Attributes());
  FILETIME16 t = fd->LastWriteTime();
  WORD date = 0, time = 0;
  BOOL ok = FileTimeToDosDateTime16(&t, &date, &time);
  dos->wr_date = date;
  dos->wr_time = time;
  dos->size = fd->SizeLow();
  compat_le::PutText(reinterpret_cast<BYTE*>(dos->name), sizeof dos->name, fd->ShortName().c_str());
  compat_le::PutText(reinterpret_cast<BYTE*>(dos->longName), sizeof dos->longName, fd->FileName().c_str());
  return ok;
}
