#pragma once
// Types shared by the registry store and its public face (registry.h).

#include "util/exception.h"

// The two hives the program uses: the user's own settings and the file-type registrations.
enum class RegHive { CurrentUser, ClassesRoot };

enum class RegValueType { None, String, Integer };

// Any failure of the registry layer: a value of the other type, a key opened for reading
// that is written to, a store file that cannot be written.
ORVAL_DECLARE_EXCEPTION(ERegistryException, Exception);

// "HKEY_CURRENT_USER" / "HKEY_CLASSES_ROOT".
const char* RegHiveName(RegHive hive);
