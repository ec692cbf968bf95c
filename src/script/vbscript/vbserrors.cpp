// The language's error texts. They name the engine only as "VBScript".

#include "script/vbscript/vbsinterp.h"

namespace orval::script::vbs {

// Maps a run-time error number to the text Err.Description and reported errors carry: listed
// numbers return their own text, 1000 to 1099 are passed on to compileErrorText, and anything else
// gets a generic text, so the result is never empty. Setting Err.Number to 1025 therefore yields
// "Expected end of statement" through that fallback. A raised HRESULT that languageErrorNumber
// leaves as it is, such as &h80004005, stays a negative number and ends at "Unknown runtime
// error".
QString errorText(int32_t number)
{
    // Each case returns at once. Only numbers with no case reach the range test below the switch.
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    // Both Err.Raise with &h8007000E and a caught std::bad_alloc in the engine end up at 7. They
    // report this text unless the raise supplied its own description.
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 10: return QStringLiteral("This array is fixed or temporarily locked");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 14: return QStringLiteral("Out of string space");
    case 17: return QStringLiteral("Can't perform requested operation");
    case 28: return QStringLiteral("Out of stack space");
    case 35: return QStringLiteral("Sub or Function not defined");
    case 48: return QStringLiteral("Error in loading DLL");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 67: return QStringLiteral("Too many files");
    case 68: return QStringLiteral("Device unavailable");
    case 70: return QStringLiteral("Permission denied");
    case 71: return QStringLiteral("Disk not ready");
    case 74: return QStringLiteral("Can't rename with different drive");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    // 91 and 424 are different numbers with different texts. Check which one a failing statement
    // raises before changing either.
    case 91: return QStringLiteral("Object variable not set");
    case 92: return QStringLiteral("For loop not initialized");
    case 94: return QStringLiteral("Invalid use of Null");
    case 322: return QStringLiteral("Can't create necessary temporary file");
    case 424: return QStringLiteral("Object required");
    case 429: return QStringLiteral("ActiveX component can't create object");
    case 430: return QStringLiteral("Class doesn't support Automation");
    case 432: return QStringLiteral("File name or class name not found during Automation operation");
    // The ErrObject raises 438 for an unknown member name, and also for any use after its
    // interpreter is gone.
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 440: return QStringLiteral("Automation error");
    case 445: return QStringLiteral("Object doesn't support this action");
    case 446: return QStringLiteral("Object doesn't support named arguments");
    case 447: return QStringLiteral("Object doesn't support current locale setting");
    case 448: return QStringLiteral("Named argument not found");
    case 449: return QStringLiteral("Argument not optional");
    // Err.Raise with no number argument raises 450. An argument counts as missing when it is
    // absent or is the Error value &h80020004.
    case 450: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case 451: return QStringLiteral("Object not a collection");
    case 453: return QStringLiteral("Specified DLL function not found");
    case 457: return QStringLiteral("This key is already associated with an element of this collection");
    case 458: return QStringLiteral("Variable uses an Automation type not supported in VBScript");
    case 462: return QStringLiteral("The remote server machine does not exist or is unavailable");
    case 500: return QStringLiteral("Variable is undefined");
    case 501: return QStringLiteral("Illegal assignment");
    case 502: return QStringLiteral("Object not safe for scripting");
    case 503: return QStringLiteral("Object not safe for initializing");
    case 504: return QStringLiteral("Object not safe for creating");
    case 505: return QStringLiteral("Invalid or unqualified reference");
    case 506: return QStringLiteral("Class not defined");
    case 507: return QStringLiteral("An exception occurred");
    // 5008 and 501 share the same text. Changing one does not change the other.
    case 5008: return QStringLiteral("Illegal assignment");
    case 5017: return QStringLiteral("Syntax error in regular expression");
    case 5018: return QStringLiteral("Unexpected quantifier");
    case 5019: return QStringLiteral("Expected ']' in regular expression");
    case 5020: return QStringLiteral("Expected ')' in regular expression");
    case 5021: return QStringLiteral("Invalid range in character set");
    // 32811 lies above every other number in this table. It does not fall in the compile range
    // below, so it needs its own case.
    case 32811: return QStringLiteral("Element not found");
    default: break;
    }
    // The range is half-open, so 1099 is sent to compileErrorText and 1100 is not. Within the
    // range a number with no compile text, such as 1004, still comes back as "Syntax error" from
    // compileErrorText's default case. It is not reported as unknown.
    if (number >= 1000 && number < 1100)
        return compileErrorText(number);
    // Also reached for 0. Err.Number's setter does not call this for 0 and clears the description
    // instead.
    return QStringLiteral("Unknown runtime error");
}

// Maps a compile error number to its message. compileFailure, evalText and evaluateIn use it to
// turn a parser's CompileError into a reported error or a debugger failure text. Numbers with no
// case, including gaps such as 1004, 1035 or 1056, all get "Syntax error", so a parser number
// missing here still reports something.
QString compileErrorText(int32_t number)
{
    switch (number) {
    // 28 is the one number shared with errorText, with the same text. This lets the parser report
    // stack exhaustion through the compile path. errorText(28) uses its own case and never comes
    // here.
    case 28: return QStringLiteral("Out of stack space");
    // Out of memory has a number here, 1001, that differs from run time's 7. A compile error keeps
    // 1001.
    case 1001: return QStringLiteral("Out of memory");
    case 1002: return QStringLiteral("Syntax error");
    case 1003: return QStringLiteral("Expected ':'");
    case 1005: return QStringLiteral("Expected '('");
    case 1006: return QStringLiteral("Expected ')'");
    case 1007: return QStringLiteral("Expected ']'");
    case 1010: return QStringLiteral("Expected identifier");
    case 1011: return QStringLiteral("Expected '='");
    case 1012: return QStringLiteral("Expected 'If'");
    case 1013: return QStringLiteral("Expected 'To'");
    case 1014: return QStringLiteral("Expected 'End'");
    case 1015: return QStringLiteral("Expected 'Function'");
    case 1016: return QStringLiteral("Expected 'Sub'");
    case 1017: return QStringLiteral("Expected 'Then'");
    case 1018: return QStringLiteral("Expected 'Wend'");
    case 1019: return QStringLiteral("Expected 'Loop'");
    case 1020: return QStringLiteral("Expected 'Next'");
    case 1021: return QStringLiteral("Expected 'Case'");
    case 1022: return QStringLiteral("Expected 'Select'");
    case 1023: return QStringLiteral("Expected expression");
    case 1024: return QStringLiteral("Expected statement");
    case 1025: return QStringLiteral("Expected end of statement");
    case 1026: return QStringLiteral("Expected integer constant");
    case 1027: return QStringLiteral("Expected 'While' or 'Until'");
    case 1028: return QStringLiteral("Expected 'While', 'Until' or end of statement");
    case 1029: return QStringLiteral("Expected 'With'");
    case 1030: return QStringLiteral("Identifier too long");
    case 1031: return QStringLiteral("Invalid number");
    case 1032: return QStringLiteral("Invalid character");
    case 1033: return QStringLiteral("Unterminated string constant");
    case 1034: return QStringLiteral("Unterminated comment");
    case 1037: return QStringLiteral("Invalid use of 'Me' keyword");
    case 1038: return QStringLiteral("'loop' without 'do'");
    case 1039: return QStringLiteral("Invalid 'exit' statement");
    case 1040: return QStringLiteral("Invalid 'for' loop control variable");
    case 1041: return QStringLiteral("Name redefined");
    case 1042: return QStringLiteral("Must be first statement on the line");
    case 1044: return QStringLiteral("Cannot use parentheses when calling a Sub");
    case 1045: return QStringLiteral("Expected literal constant");
    case 1046: return QStringLiteral("Expected 'In'");
    case 1047: return QStringLiteral("Expected 'Class'");
    case 1048: return QStringLiteral("Must be defined inside a Class");
    case 1049: return QStringLiteral("Expected Let or Set or Get in property declaration");
    case 1050: return QStringLiteral("Expected 'Property'");
    case 1051: return QStringLiteral("Number of arguments must be consistent across properties specification");
    case 1052: return QStringLiteral("Cannot have multiple default property/method in a Class");
    case 1053: return QStringLiteral("Class initialize or terminate do not have arguments");
    case 1054: return QStringLiteral("Property set or let must have at least one argument");
    case 1055: return QStringLiteral("Unexpected 'Next'");
    case 1057: return QStringLiteral("'Default' specification must also specify 'Public'");
    case 1058: return QStringLiteral("'Default' specification can only be on Property Get");
    // This default also catches numbers that errorText passes on, so that path never returns
    // "Unknown runtime error".
    default: return QStringLiteral("Syntax error");
    }
}

} // namespace orval::script::vbs
