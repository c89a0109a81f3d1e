/*
 * Finds an installed editor for an export format through its freedesktop desktop entry, and starts
 * it with a file. find() tries the known entry ids in the application folders, reads the keys of
 * the entry it meets and accepts it only if its command could run. open() reads the same entry
 * again, so an EditorApplication needs to carry only a name and a path. Both build the command
 * line with execArguments.
 */
#include "app/drawer/editor_applications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <map>

#include "app/kit/detached_process.h"

namespace tarnix {

namespace {

// The keys of a desktop entry's main group; localized keys are left out.
std::map<QString, QString> entryKeys(const QString& path) {
    std::map<QString, QString> keys;
    QFile file(path);
    // An unreadable file gives no keys, which find() and open() both treat as an unusable entry.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    QTextStream lines(&file);
    bool inEntry = false;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Other groups, such as desktop actions, can have their own Exec and Name, which must
            // not mix with the main ones.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains('[')) continue;
        // The first value of a repeated key stays. Only the first equals sign splits, so "Exec=env
        // A=1 app" keeps "env A=1 app" whole.
        keys.try_emplace(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The order is precedence: the user's folder comes first, so an entry there overrides a system one
// with the same id.
QStringList applicationFolders() {
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    folders << (home.isEmpty() ? QDir::homePath() + "/.local/share" : home) + "/applications";
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts)) folders << dir + "/applications";
    return folders;
}

bool runnable(const QString& program) {
    // A program with a slash is checked as a file; a bare name is searched for on PATH.
    if (program.contains('/')) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// A quoted argument's escapes: \" \` \$ \\ stand for the character.
std::optional<QStringList> splitExec(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype at = 0; at < exec.size(); ++at) {
        const QChar c = exec[at];
        if (quoted) {
            if (c == '"') {
                // A closing quote does not end the word: a"b c"d is the single word "ab cd".
                quoted = false;
            } else if (c == '\\' && at + 1 < exec.size() && QString("\"`$\\").contains(exec[at + 1])) {
                word += exec[++at];
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Set already at the opening quote, so that "" counts as an empty argument.
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole command unusable.
    if (quoted) return std::nullopt;
    if (inWord) words << word;
    return words;
}

} // namespace

// The first word returned is the program. The command "/opt/My App/run" %f, with its path quoted,
// gives the path as one argument and the file as the next; without a standalone file code the file
// is appended at the end.
std::optional<QStringList> execArguments(const QString& exec, const QString& file) {
    const std::optional<QStringList> words = splitExec(exec);
    if (!words || words->isEmpty()) return std::nullopt;
    QStringList arguments;
    bool placed = false;
    for (const QString& word : *words) {
        // A field code standing alone takes the file, or goes.
        if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
            // Only the first file code is filled, so the file is not passed twice; %u and %U take
            // it as an encoded file URL.
            if (!placed)
                arguments << (word.endsWith('u', Qt::CaseInsensitive)
                                  ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
                                  : file);
            placed = true;
            continue;
        }
        // Other standalone codes, such as %i or %c, are dropped entirely rather than left as empty
        // arguments.
        if (word.size() == 2 && word[0] == '%' && word[1] != '%') continue;
        QString literal;
        for (qsizetype at = 0; at < word.size(); ++at) {
            // Inside a longer word %% becomes one percent sign, any other pair is dropped and a
            // lone % at the end stays: "50%%" gives "50%".
            if (word[at] != '%' || at + 1 >= word.size()) {
                literal += word[at];
            } else if (word[++at] == '%') {
                literal += '%';
            }
        }
        arguments << literal;
    }
    if (arguments.isEmpty() || arguments.front().isEmpty()) return std::nullopt;
    if (!placed) arguments << file;
    return arguments;
}

QStringList DesktopEditorApplications::entryIDs(ExportFormat format) {
    switch (format) {
    case ExportFormat::resolve:
        return {"com.blackmagicdesign.resolve.desktop", "DaVinciResolve.desktop"};
    case ExportFormat::finalCut:
    case ExportFormat::premiere:
        break;
    }
    // An empty list makes find() answer that there is no application for the format.
    return {};
}

std::optional<EditorApplication> DesktopEditorApplications::find(ExportFormat format) const {
    const QStringList ids = entryIDs(format);
    if (ids.isEmpty()) return std::nullopt;
    const QStringList folders = applicationFolders();
    for (const QString& id : ids) {
        // The first folder that holds the id decides, as the desktop does.
        for (const QString& folder : folders) {
            const QString path = folder + "/" + id;
            if (!QFileInfo(path).isFile()) continue;
            const std::map<QString, QString> keys = entryKeys(path);
            const auto key = [&keys](const char* name) {
                const auto found = keys.find(name);
                return found != keys.end() ? found->second : QString();
            };
            // The entry's own path merely stands in for a file here; only the program, the first
            // argument, is looked at.
            const std::optional<QStringList> command = execArguments(key("Exec"), path);
            const bool usable = key("Type") == "Application" && key("Hidden") != "true" && command &&
                                runnable(command->front()) && (key("TryExec").isEmpty() || runnable(key("TryExec")));
            if (usable)
                return EditorApplication{key("Name").isEmpty() ? QString("DaVinci Resolve") : key("Name"), path};
            // An unusable entry ends the search for this id, so a user's entry with Hidden=true
            // masks the system's; the next id is still tried.
            break;
        }
    }
    return std::nullopt;
}

bool DesktopEditorApplications::open(const EditorApplication& application, const QString& file) {
    const std::map<QString, QString> keys = entryKeys(application.desktopEntry);
    const auto exec = keys.find("Exec");
    if (exec == keys.end()) return false;
    std::optional<QStringList> command = execArguments(exec->second, file);
    if (!command) return false;
    // takeFirst also removes the program from the list, so what is passed on holds only its
    // arguments.
    const QString program = command->takeFirst();
    return startDetached(program, *command);
}

EditorApplications& EditorApplications::installed() {
    // Created at the first call and kept until the program ends; callers share this one object and
    // don't own it.
    static DesktopEditorApplications desktop;
    return desktop;
}

} // namespace tarnix
