/*
 * Exchanges the callbacks in a CODE4 record and passes errors to one of them. The setters return
 * the callback they replace, so a caller can put it back, and a null hook removes the installed
 * one. E4HOOK stores the code before it calls the error callback, so KXVQERROR already answers the
 * new code inside it.
 */
#include "cbase1.h"

ERRORHOOKPROC SETERRORHOOK(CODE4* code, ERRORHOOKPROC hook) {
  if (!code) return nullptr;
  ERRORHOOKPROC previous = code->errorHook;
  code->errorHook = hook;
  return previous;
}

int KXVQERROR(CODE4* code) { return code ? code->lastErrorCode : 0; }

INDEXHOOKPROC SETINDEXHOOK(CODE4* code, INDEXHOOKPROC hook, int32_t userValue) {
  if (!code) return nullptr;
  INDEXHOOKPROC previous = code->indexHook;
  code->indexHook = hook;
  // The old user value is overwritten and not returned; a caller that wants to restore it must
  // know it.
  code->indexUserValue = userValue;
  return previous;
}

PACKHOOKPROC SETPACKHOOK(CODE4* code, PACKHOOKPROC hook, int32_t userValue) {
  if (!code) return nullptr;
  PACKHOOKPROC previous = code->packHook;
  code->packHook = hook;
  code->packUserValue = userValue;
  return previous;
}

int E4HOOK(CODE4* code, int error, const char* text1, const char* text2, const char* text3) {
  if (!code) return 0;
  // The stored code keeps 16 bits, while the callback gets the full number: 70000 is stored as
  // 4464.
  code->lastErrorCode = int16_t(error);
  if (code->errorHook) return code->errorHook(error, text1, text2, text3);
  return 0;
}
