// profile: the five stored profiles, their names and programs, export and import.
#include "ctl/ctl_commands.h"

#include "ctl/ctl_common.h"
#include "ctl/ctl_session.h"
#include "device/class_device.h"
#include "formats/k27/profile_files.h"
#include "formats/macro/macro_library.h"
#include "formats/profile_binding.h"
#include "platform/files/launch_path.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// Whether `path` lies in the program's configuration folder (also through another spelling of the
// path or a link): an export there would replace a stored profile, the active-profile index or the
// macro library behind the program's back.
bool inConfigFolder(CtlSession& session, const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::path(session.Host().configFolder), error);
    if (error || folder.empty())
        return false;
    if (!folder.has_filename())  // the folder's name ends in a slash
        folder = folder.parent_path();
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return !error && target.parent_path() == folder;
}

// The macros of profile `index` of model join the program's macro library as the program's
// Import does; returns the names they have there.
std::string mergeProfileMacros(CtlSession& session, TClassDevice& model, int index)
{
    MacroLibrary library(std::filesystem::path(session.Host().configFolder) / kMacroLibraryFileName);
    std::string names;
    MergeImportedProfileMacros(model, index, [&](MacroRecord& record) {
        library.MergeProfileMacro(record);
        const std::string name = QString::fromStdU16String(record.displayName()).toStdString();
        if (!name.empty() && names.find("\"" + name + "\"") == std::string::npos)
            names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
    });
    return names.empty() ? std::string() : "; macros in the library: " + names;
}

// Changes a stored profile's host-only fields (name, bound program), which the mouse does not
// hold: the stored file alone. The program must not run (it writes all five files on Apply).
int editStoredProfile(CtlSession& session, int index, const std::function<void(ProfileRecord&)>& edit,
                      const std::string& done)
{
    std::string error;
    if (!session.ClaimMouse(error))
        return fail(error);
    ProfileRecord record = storedProfile(session, index);
    edit(record);
    const std::filesystem::path path = ProfileFilePath(std::filesystem::path(session.Host().configFolder), index);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!WriteProfileFile(path, record))
        return fail("cannot write " + path.string());
    std::printf("%s\n", done.c_str());
    return kExitOk;
}

}  // namespace

int RunProfile(CtlSession& session, const CtlRequest& request)
{
    const std::vector<std::string>& w = request.words;
    const std::string what = w.size() > 1 ? w[1] : std::string();
    int index = 0;
    if (what == "list" && w.size() == 2) {
        const int active = session.Files().Profiles().ReadActiveProfileIndex();
        QJsonArray list;
        for (int i = 0; i < kK27Profiles; ++i) {
            const ProfileRecord record = storedProfile(session, i);
            QJsonObject o;
            o[QStringLiteral("profile")] = i + 1;
            o[QStringLiteral("name")] = text16(record.profileName.text());
            o[QStringLiteral("program")] = text16(record.programPath.text());
            o[QStringLiteral("active")] = i == active;
            list.append(o);
            if (!request.json)
                std::printf("%s%d\t%s\t%s\n", i == active ? "*" : " ", i + 1, qPrintable(o[QStringLiteral("name")].toString()),
                            qPrintable(o[QStringLiteral("program")].toString()));
        }
        if (request.json)
            printJson(list);
        return kExitOk;
    }
    if (what == "activate" && w.size() == 3 && profileArgument(w[2], index)) {
        std::string error;
        CtlModel* model = session.Attach(request.device, error);
        if (!model)
            return fail(error);
        model->SelectProfile(index);
        return applyAndCheck(*model, "profile " + std::to_string(index + 1) + " active");
    }
    if (what == "name" && w.size() == 4 && profileArgument(w[2], index)) {
        // Cut as the profile manager's name box cuts it.
        const QString name = QString::fromStdString(w[3]).left(static_cast<qsizetype>(kBindingNameUnits - 1));
        return editStoredProfile(session, index, [&name](ProfileRecord& r) { r.profileName.setText(name.toStdU16String()); },
                                 "profile " + std::to_string(index + 1) + " named \"" + name.toStdString() + "\"");
    }
    if (what == "bind" && w.size() == 4 && profileArgument(w[2], index)) {
        QString program;
        if (!w[3].empty()) {
            // The program compares the executable of a new window's process, links resolved.
            program = QString::fromStdString(w[3]);
            if (ClassifyLaunchPath(program) != LaunchKind::Executable)
                return fail(w[3] + " is not an executable file");
            program = QFileInfo(ResolveLaunchPath(program)).canonicalFilePath();
            if (program.size() > static_cast<qsizetype>(kBindingPathUnits - 1))
                return fail("the path of " + w[3] + " is longer than the 520 characters a profile keeps");
        }
        const std::string done = program.isEmpty() ? "profile " + std::to_string(index + 1) + " bound to no program"
                                                   : "profile " + std::to_string(index + 1) + " bound to "
                + program.toStdString();
        return editStoredProfile(session, index, [&program](ProfileRecord& r) { r.programPath.setText(program.toStdU16String()); },
                                 done);
    }
    if (what == "export" && w.size() == 4 && profileArgument(w[2], index)) {
        if (inConfigFolder(session, w[3]))
            return fail(w[3] + " is in the program's configuration folder; export to a file outside it");
        ProfileStore store{std::filesystem::path(session.Host().configFolder)};
        store.profile(static_cast<std::size_t>(index)) = storedProfile(session, index);
        if (!store.ExportProfile(index, std::filesystem::path(w[3])))
            return fail("cannot write " + w[3]);
        std::printf("profile %d (\"%s\") written to %s\n", index + 1,
                    qPrintable(text16(store.profile(static_cast<std::size_t>(index)).profileName.text())),
                    qPrintable(QFileInfo(QString::fromStdString(w[3])).absoluteFilePath()));
        return kExitOk;
    }
    if (what == "import" && w.size() == 4 && profileArgument(w[2], index)) {
        const std::filesystem::path path(w[3]);
        ProfileRecord check;
        if (!ReadProfileFile(path, check))
            return fail(w[3] + " is not a QTX-K27 profile file (unreadable, wrong size or checksum)");
        std::string error;
        if (!session.ClaimMouse(error))
            return fail(error);
        const std::u16string file = QString::fromStdString(w[3]).toStdU16String();
        TClassDeviceQTXK27& files = session.Files();
        // Into the profile the mouse holds: written to the mouse as Apply would. Without the mouse
        // it would not last: its memory replaces the stored active profile at the next attach.
        if (index == files.activeProfile) {
            if (session.Mice().empty())
                return fail("profile " + std::to_string(index + 1) + " is the one in the mouse: plug the mouse in to"
                            " import into it, or import into another profile and activate that");
            CtlModel* model = session.Attach(request.device, error);
            if (!model)
                return fail(error);
            model->editedProfile = model->activeProfile;
            if (!model->ImportExportProfile(true, index, file))
                return fail("cannot import " + w[3]);
            const std::string macros = mergeProfileMacros(session, *model, index);
            return applyAndCheck(*model, "profile " + std::to_string(index + 1) + " imported" + macros);
        }
        if (!files.ImportExportProfile(true, index, file))
            return fail("cannot import " + w[3]);
        const std::string macros = mergeProfileMacros(session, files, index);
        if (!files.Profiles().SaveProfiles(index))
            return fail("cannot write profile " + std::to_string(index + 1));
        std::printf("profile %d imported%s\n", index + 1, macros.c_str());
        return kExitOk;
    }
    return usage("profile", "profile list | activate N | name N NAME | bind N PATH | export N FILE | import N FILE"
                            " (N = 1-5)");
}
