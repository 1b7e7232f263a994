// The run's own texts.
#pragma once

namespace mirvel::texts {

// Holds the Russian wording for a comparison run: missing arguments, progress, mismatches and
// checks that could not be made. The texts are constants with no logic, and being inline they are
// one object each across the program. Some are whole messages, while those ending in a colon and a
// space, or in an open bracket, are beginnings that need a value after them.
inline constexpr char kNoControlText[] = "Не указан контрольный каталог.";
inline constexpr char kNoControlledText[] = "Не указан контролируемый каталог.";
inline constexpr char kBuildingTree[] = "Производится построение дерева подкаталогов";
inline constexpr char kTreeBuilt[] = "Закончено построение дерева подкаталогов";
inline constexpr char kAllEqual[] = "Сравнение закончено. ОК!";
inline constexpr char kNotCompared[] = "Сравнение не выполнено.";

// The progress text: kProcessing, "[", path, "]", kProcessedCount, count, ")".
inline constexpr char kProcessing[] = "Обрабатываю файл";
// Ends with an open bracket, so the count and the closing one must follow: 12 files give "(12)".
inline constexpr char kProcessedCount[] = "Количество обработанных файлов - (";

// The last line of the label for a pair that did not match.
inline constexpr char kMismatch[] = "Несовпадение файлов";
inline constexpr char kMissingInCopy[] = "Файл отсутствует в контролируемом каталоге";
inline constexpr char kFolderMissingInCopy[] = "Подкаталог отсутствует в контролируемом каталоге";
inline constexpr char kControlUnreadable[] = "Не читается контрольный файл: ";
inline constexpr char kControlledUnreadable[] = "Не читается контролируемый файл: ";
inline constexpr char kExtraFile[] = "Файл есть только в контролируемом каталоге";
inline constexpr char kExtraFolder[] = "Подкаталог есть только в контролируемом каталоге";
inline constexpr char kCopyFolderUnreadable[] = "Не читается подкаталог контролируемого каталога: ";
// For a named path the control tree, or the manifest, does not hold.
inline constexpr char kNotInControl[] = "Файла нет в контрольном каталоге";
inline constexpr char kNotInSums[] = "Файла нет в файле контрольных сумм";

// What a findings window's row says a finding is.
inline constexpr char kRowDiffers[] = "Несовпадение";
inline constexpr char kRowMissing[] = "Отсутствует";
inline constexpr char kRowUnchecked[] = "Не проверен";
inline constexpr char kRowExtra[] = "Только в копии";

// How a pair differs: the copy's length of the control's ("короче: 50 Б из
// 3 072 Б"), the first byte that differs, or what the copy holds instead.
inline constexpr char kShorter[] = "короче: ";
inline constexpr char kLonger[] = "длиннее: ";
inline constexpr char kLengthOf[] = " из ";
inline constexpr char kBytesUnit[] = " Б";
inline constexpr char kFromByte[] = "с байта ";
inline constexpr char kFolderInCopy[] = "в копии подкаталог, а не файл";
inline constexpr char kOtherKindInCopy[] = "в копии не обычный файл";
inline constexpr char kOtherDigest[] = "другая контрольная сумма";

// The first line of a box for a check that could not be made.
inline constexpr char kRootUnreadable[] = "Не удалось прочитать контрольный каталог";
inline constexpr char kDirectoryUnreadable[] = "Не удалось прочитать подкаталог";
inline constexpr char kListNotCreated[] = "Не удалось создать файл списка";
inline constexpr char kListNotWritten[] = "Не удалось записать файл списка";
inline constexpr char kListUnreadable[] = "Не удалось прочитать файл списка";
inline constexpr char kLineBreakInName[] = "Имя файла содержит перевод строки";
inline constexpr char kForeignLine[] = "Строка файла списка не начинается с контрольного каталога";
inline constexpr char kListInTree[] = "Файл списка лежит внутри контрольного каталога";
inline constexpr char kListInCopy[] = "Файл списка лежит внутри контролируемого каталога";
inline constexpr char kListNotAFile[] = "Путь файла списка занят не обычным файлом";
inline constexpr char kCannotTellApart[] =
    "Подкаталог не удаётся отличить от другого каталога дерева";
inline constexpr char kDirectoryChanged[] = "Подкаталог заменён во время построения дерева";
inline constexpr char kControlledUnusable[] = "Не удалось открыть контролируемый каталог";
inline constexpr char kListChanged[] = "Файл списка изменён во время сравнения";
inline constexpr char kSumsInTree[] = "Файл контрольных сумм лежит внутри контрольного каталога";
inline constexpr char kSumsNotAFile[] = "Путь файла контрольных сумм занят не обычным файлом";
inline constexpr char kSumsNotWritten[] = "Не удалось записать файл контрольных сумм";
inline constexpr char kSumsUnreadable[] = "Не удалось прочитать файл контрольных сумм";
inline constexpr char kSumsMalformed[] = "Строка файла контрольных сумм не разбирается";
inline constexpr char kSumsChanged[] = "Файл контрольных сумм изменён во время проверки";
inline constexpr char kSumsEmpty[] = "Файл контрольных сумм пуст";
inline constexpr char kNothingToSum[] = "Нет ни одного файла для контрольных сумм";
// The last word after a manifest is written, and its count.
inline constexpr char kSumsWritten[] = "Записано контрольных сумм: ";
// A path named to compare that the run refuses, and where it was named.
inline constexpr char kNamedAbsolute[] = "Путь в списке файлов абсолютный";
inline constexpr char kNamedParent[] = "Путь в списке файлов содержит «..»";
inline constexpr char kNamedNul[] = "Путь в списке файлов содержит нулевой байт";
inline constexpr char kNamedThroughLink[] = "Путь в списке файлов выходит из каталога по ссылке";
inline constexpr char kNamedLine[] = "строка ";
inline constexpr char kNamedNothing[] = "Список файлов не называет ни одного файла";
// Matches ListingStep::kNameNotInList, which BuildTree returns when the code page cannot hold the
// root's path.
inline constexpr char kNameNotInList[] = "Имя файла не записывается в кодовой странице системы";
inline constexpr char kNoMemory[] = "Не хватило памяти";
inline constexpr char kNoResources[] = "Не хватило ресурсов системы";
inline constexpr char kRunFailed[] = "Сравнение прервано ошибкой программы";

}  // namespace mirvel::texts
