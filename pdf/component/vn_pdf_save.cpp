// Saving the component's document: to a file (through a temporary file
// renamed over the target), to a caller's stream, or back over the file it
// came from; the settings dialog, the status texts, the release of the
// source documents and the after-save actions.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_safe_file.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_store.h"

extern char** environ;

namespace {

constexpr int kModalCancel = 2;

// Opens AFile with the desktop's handler: xdg-open started directly (no
// shell), reaped by a detached thread so it leaves no zombie. A missing
// opener is not an error of the save.
void OpenWithDesktop(const std::filesystem::path& AFile) {
  std::string opener = "xdg-open";
  std::string file = AFile.string();
  char* argv[] = {opener.data(), file.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// The password that opens what a save of ADoc wrote, with the standing the
// document had: of the passwords the save enciphered with (the document's
// own, or the new protection's), the owner's for a document that was
// opened by its owner or had no protection, else the user's; without
// encryption, the password the document was opened with. The caller wipes
// it after use.
std::string ReloadPassword(TvnPDDocument& ADoc, const std::string& ALoadPassword, bool AWasEncrypted) {
  const TvnPDBaseDoc* base = ADoc.GetBaseDoc();
  const TvnEncryptionSettings* saved = base ? base->GetUserEncryptionSettings() : nullptr;
  if (!saved || !saved->Enabled()) return ALoadPassword;
  const bool owner = !AWasEncrypted || ADoc.GetIsOwner();
  return owner && !saved->OwnerPassword().empty() ? saved->OwnerPassword() : saved->UserPassword();
}

// Holds a password for a reload and wipes it however the reload ends.
struct TReloadPassword {
  std::string Text;
  ~TReloadPassword() { SecureWipe(Text); }
};

}  // namespace

bool TvnCustomPDFDocument::SaveDocumentTo(RefPtr<TvnBaseStream> AStream, bool aIncremental,
                                          const std::function<void()>& ACommit) {
  if (!FPDDoc) return false;
  // The model writes a document once; what a save left behind is not
  // loaded, and writing it again would give a broken file.
  if (!FIsLoaded) throw vnPDFUtils::EPDFException("No document is loaded");
  if (FShowSetupDialog && OnSetupDialog && OnSetupDialog(this) == kModalCancel) return false;
  Status("Saving File " + FOutputFilename.string());
  DoPassword(false);
  // New protection only when the caller gave a password: an encrypted
  // document saved without one keeps its own encryption, instead of being
  // re-encrypted with empty passwords that anybody can open.
  TvnPDPermissions wanted = FPermissions;
  if (FEncryption.GetOwnerPassword().empty() && FEncryption.GetUserPassword().empty()) wanted.Enable = false;
  FPDDoc->Authorize(wanted, FPassword);
  SecureWipe(wanted.OwnerPassword);
  SecureWipe(wanted.UserPassword);
  FPDDoc->SaveDocument(std::move(AStream), aIncremental ? sfIncremental : sfFull);
  // A signed save is the document's last: the certificate's password is
  // not kept after it.
  if (TvnPDBaseDoc* base = FPDDoc->GetBaseDoc(); base && base->GetSignDoc())
    SecureWipe(base->GetSignature().PFXPassWord);
  if (ACommit) ACommit();
  FIsLoaded = false;
  // The copied pages are written: their sources may go.
  FMergeObjectList.clear();
  FAppendPagesObjList.clear();
  FInsertDocObjList.clear();
  Status("Save Complete");
  if (FOpenAfterSave && !FOutputFilename.empty()) OpenWithDesktop(FOutputFilename);
  return true;
}

void TvnCustomPDFDocument::SaveToFile(const std::filesystem::path& FileName, bool aIncremental, bool AutoReload) {
  // The loaded file may be the target (by its name, a link or another
  // path): the document is written whole into memory first, and the
  // rename leaves the old file to the descriptor it is read through, so
  // an incremental save appends to the very bytes it copied.
  if (FileName.empty()) throw EFileOpenError();
  // A place where the file cannot be written is refused before the model
  // writes (it writes a document once): the file to replace (a link's
  // target) must be a regular file or absent, and its folder must take a
  // new file.
  if (std::string reason; !CanReplaceFile(FileName, reason)) throw EFileOpenError(reason);
  FOutputFilename = FileName;
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  const bool saved = SaveDocumentTo(RefPtr<TvnBaseStream>(out), aIncremental, [&] {
    try {
      WriteFileAtomically(FileName, out->GetMemStore()->Data());
    } catch (const EFileWriteError& e) {
      throw EFileOpenError(e.Reason());
    }
  });
  if (saved && AutoReload) {
    const TReloadPassword password{ReloadPassword(*FPDDoc, FPassword, FIsEncrypted)};
    Reset();
    LoadFromFile(FileName, password.Text);
    NotifyLinkedControls(kMsgDocumentLoaded);
  } else {
    NotifyLinkedControls(kMsgDocumentClosed);
  }
}

void TvnCustomPDFDocument::SaveToFile(const std::filesystem::path& FileName, TvnNeedAppearanceState) {
  NotifyLinkedControls(kMsgDocumentClosed);
  SaveToFile(FileName, false, false);
}

void TvnCustomPDFDocument::SaveToStream(RefPtr<TvnBaseStream> Stream, bool aIncremental) {
  if (!Stream) return;
  SaveDocumentTo(std::move(Stream), aIncremental, nullptr);
  if (!FAutoReload) NotifyLinkedControls(kMsgDocumentClosed);
}

void TvnCustomPDFDocument::SaveToStream(RefPtr<TvnBaseStream> Stream, TvnNeedAppearanceState) {
  SaveToStream(std::move(Stream), false);
}

void TvnCustomPDFDocument::SaveChanges(bool AutoReload) {
  struct TRestore {
    TvnCustomPDFDocument* Doc;
    bool Dialog;
    ~TRestore() {
      Doc->FAutoReload = false;
      Doc->FShowSetupDialog = Dialog;
    }
  } restore{this, FShowSetupDialog};
  FAutoReload = AutoReload;
  FShowSetupDialog = false;
  if (!FFilename.empty()) {
    const std::filesystem::path name = FFilename;
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    // The new bytes replace the file (temporary file, then rename) before
    // the component lets go of anything: a failed write loses nothing.
    const bool saved = SaveDocumentTo(RefPtr<TvnBaseStream>(out), false, [&] {
      try {
        WriteFileAtomically(name, out->GetMemStore()->Data());
      } catch (const EFileWriteError& e) {
        throw EFileOpenError(e.Reason());
      }
    });
    const TReloadPassword password{saved ? ReloadPassword(*FPDDoc, FPassword, FIsEncrypted) : std::string()};
    Reset();
    if (AutoReload) {
      LoadFromFile(name, password.Text);
      NotifyLinkedControls(kMsgDocumentLoaded);
    } else {
      NotifyLinkedControls(kMsgDocumentClosed);
    }
    return;
  }
  auto* loadedFrom = dynamic_cast<TvnMemStore*>(FStream.get());
  if (!AutoReload || !loadedFrom) return;
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  if (!SaveDocumentTo(RefPtr<TvnBaseStream>(out), false, nullptr)) return;
  std::string bytes = out->GetMemStore()->Data();
  const TReloadPassword password{ReloadPassword(*FPDDoc, FPassword, FIsEncrypted)};
  Reset();
  LoadFromStream(bytes, password.Text);
  NotifyLinkedControls(kMsgDocumentLoaded);
}
