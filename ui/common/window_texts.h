// The windows' fixed texts, UTF-8, shared by every window toolkit.
#pragma once

#include <string>
#include <vector>

namespace mirvel::window_texts {

// The program name: the main window's caption and the About box's first line.
inline constexpr char kProgramName[] = "Мирвель";

// frmMain. "&" marks the next letter as the button's access key.
inline constexpr char kCmdInp[] = "Контрольный каталог";
inline constexpr char kCmdOut[] = "Контролируемый каталог";
inline constexpr char kCmdStart[] = "Приступить к сравнению";
inline constexpr char kCmdAbout[] = "&О программе";
inline constexpr char kCmdExit[] = "В&ыход";
inline constexpr char kFirstHint[] = "Задайте контрольный и контролируемый каталог";

// frmDir.
inline constexpr char kDirCaption[] = "Выбор каталога";
inline constexpr char kDirOk[] = "ОК";
inline constexpr char kDirCancel[] = "Отмена";

// frmAbout. The version line is part of the design: 53 blanks between the
// version and the date.
inline constexpr char kAboutOk[] = "&ОК";
inline constexpr char kAboutMaker[] = "Разработка: команда проекта";
inline constexpr char kAboutVersion[] =
    "Версия 1.00                                                     20.11.2000";
inline constexpr char kAboutAuthor[] = "Автор: участники проекта «Мирвель»";
inline constexpr char kAboutDescription[] =
    "Программа для сравнения двух каталогов\n"
    "на совпадение со всеми подкаталогами.";
#ifdef _WIN32
inline constexpr char kAboutBuild[] = "Сборка для Windows";
#else
inline constexpr char kAboutBuild[] = "Сборка для Linux";
#endif

// lblAbout(0) to lblAbout(5) as the box is made; the load step sets the
// first and the last.
inline constexpr const char* kAboutLabelsAtMaking[] = {"",           kAboutMaker, kAboutVersion,
                                                       kAboutAuthor, kAboutBuild, ""};

// "О программе 'Мирвель'".
inline std::string AboutCaption() { return std::string("О программе '") + kProgramName + "'"; }

// The success box's second line after a check of a drive root: the system's
// names there that were passed over.
inline std::string PassedOverText(const std::vector<std::string>& names) {
  std::string text = "Пропущены системные папки корня диска: ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

// The already-running message, shown by a second copy.
inline std::string AlreadyRunningText() {
  return std::string("Программа ") + kProgramName + " уже запущена!";
}

}  // namespace mirvel::window_texts
