// The texts of «Все различия» and of the findings window, UTF-8.
#pragma once

namespace mirvel::findings_texts {

// frmMain's button; "&" marks its access key.
inline constexpr char kCmdAll[] = "&Все различия";

// The findings window.
inline constexpr char kCaption[] = "Различия";
inline constexpr char kCopy[] = "&Копировать";
inline constexpr char kSave[] = "&Сохранить…";
inline constexpr char kRecheck[] = "&Проверить снова";
inline constexpr char kClose[] = "Закрыть";
inline constexpr char kSaveName[] = "Различия.txt";
inline constexpr char kSaveFilter[] = "Текстовые файлы";
inline constexpr char kNotSaved[] = "Не удалось записать файл";

// The list's columns; what a finding's row says it is, its kind's
// (KindOf, compare/run.h).
inline constexpr char kColumnWhat[] = "Что";
inline constexpr char kColumnPath[] = "Файл";
inline constexpr char kColumnReason[] = "Причина";
// A folder the copy lacks: what the row is, why, and how many files.
inline constexpr char kFolderMissing[] = "Подкаталог отсутствует";
inline constexpr char kFolderAbsent[] = "Нет в контролируемом каталоге";
inline constexpr char kFileInFolderPlace[] = "В контролируемом каталоге на его месте файл";
inline constexpr char kFilesUnder[] = "; файлов в нём: ";

// The list's context menu, and the box when no program opens a folder.
inline constexpr char kOpenInCopy[] = "Открыть папку в &копии";
inline constexpr char kOpenInControl[] = "Открыть папку в к&онтрольном каталоге";
inline constexpr char kCopyPath[] = "Копировать &путь";
inline constexpr char kNoFolderOpener[] = "Не удалось открыть папку: нет программы, которая их показывает";

// The check box of what only the copy holds, and what the line under the
// list says while the check under way does otherwise than it asks.
inline constexpr char kShowExtras[] = "Показывать &лишнее в копии";
inline constexpr char kExtrasNext[] = "Лишнее в копии будет показано со следующей проверки";
inline constexpr char kNoExtrasNext[] = "Лишнее в копии не будет показано со следующей проверки";

// The line under the list: "Проверено файлов: N из M, X из Y, осталось
// m:ss" while the check goes on, the totals at its end.
inline constexpr char kChecked[] = "Проверено файлов: ";
inline constexpr char kOf[] = " из ";
inline constexpr char kLeft[] = ", осталось ";
inline constexpr char kTotalDiffers[] = "Различий: ";
inline constexpr char kTotalMissing[] = ", отсутствует: ";
inline constexpr char kTotalUnchecked[] = ", не проверено: ";
inline constexpr char kTotalExtra[] = ", только в копии: ";

// What the line under the list says of «Проверить снова»: "Проверяется
// снова: N" while it goes on, then "Проверено снова: N; исправлено: R,
// осталось: L".
inline constexpr char kRechecking[] = "Проверяется снова: ";
inline constexpr char kRechecked[] = "Проверено снова: ";
inline constexpr char kRepaired[] = "; исправлено: ";
inline constexpr char kStillLeft[] = ", осталось: ";
inline constexpr char kRecheckFailed[] = "Проверить снова не удалось";

}  // namespace mirvel::findings_texts
