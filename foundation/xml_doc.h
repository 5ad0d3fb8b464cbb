#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "foundation/xml_element.h"

class QIODevice;

// Encoding names a document remembers and accepts.
inline const QString kXmlEncodingUTF8 = QStringLiteral("UTF-8");
inline const QString kXmlEncodingUTF16 = QStringLiteral("UTF-16");  // little-endian
inline const QString kXmlEncodingAnsi = QStringLiteral("Windows-1252");

// An XML document: owns the tree (a root node "xml" whose first child is the
// document element), loads it from files, streams and strings, writes it in
// a fixed layout (declaration, one node per line, tab indentation, CR LF,
// BOM), saves files safely, and finds or creates nodes by path through a
// cache of weak references that are re-checked before use.
//
// Reading is bounded for untrusted input: no external entities, a cap on
// entity expansion, input size and nesting depth (see xml_limits.h).
//
// Not thread-safe: one document per task and thread. Errors are EXmlError
// and its kinds; file errors name the file.
class TXmlDoc : public std::enable_shared_from_this<TXmlDoc> {
  struct TPrivateTag {};

 public:
  static IXMLDoc Create();
  explicit TXmlDoc(TPrivateTag) {}
  ~TXmlDoc();
  TXmlDoc(const TXmlDoc&) = delete;
  TXmlDoc& operator=(const TXmlDoc&) = delete;

  // Events (the context is whatever the callable captures).
  TNodeChangeEvent GetAfterNodeChange() const { return FAfterNodeChange; }
  TNodeChangeEvent GetBeforeNodeChange() const { return FBeforeNodeChange; }
  TNodeChildEvent GetOnAddChildNode() const { return FOnAddChildNode; }
  TNodeChildEvent GetOnAfterAddChildNode() const { return FOnAfterAddChildNode; }
  TNodeChildEvent GetOnDeleteChildNode() const { return FOnDeleteNode; }
  void SetAfterNodeChange(TNodeChangeEvent aEvent) { FAfterNodeChange = std::move(aEvent); }
  void SetBeforeNodeChange(TNodeChangeEvent aEvent) { FBeforeNodeChange = std::move(aEvent); }
  void SetOnAddChildNode(TNodeChildEvent aEvent) { FOnAddChildNode = std::move(aEvent); }
  void SetOnAfterAddChildNode(TNodeChildEvent aEvent) { FOnAfterAddChildNode = std::move(aEvent); }
  void SetOnDeleteChildNode(TNodeChildEvent aEvent) { FOnDeleteNode = std::move(aEvent); }

  bool GetModified() const { return FModified; }
  bool GetIsEmpty() const;
  QString GetEncoding() const;
  IXMLElement GetDocumentElement();
  IXMLElement GetElement() const { return FElement; }
  bool GetomitXMLDeclaration() const { return FomitXMLDeclaration; }
  void SetomitXMLDeclaration(bool aValue) { FomitXMLDeclaration = aValue; }
  QString GetFilename() const { return FFilename; }
  bool GetStrictXML() const { return FStrictXML; }
  void SetStrictXML(bool aValue) { FStrictXML = aValue; }

  // Loading. Errors of the file and of the reader propagate; see each.
  void LoadFromFile(const QString& aFileName);
  void LoadFromStream(QIODevice& aStream);
  void SetAsString(const QString& aText);
  void SetAsUTF8String(const QString& aText);
  void SetAsAnsiString(const QString& aText);
  void SetAsCPXML(const QString& aText);
  void loadXML(const QString& aText);

  // Saving. An empty encoding keeps the remembered one (UTF-16 when the
  // document was last read or written as UTF-16, UTF-8 otherwise).
  void SaveToFile(const QString& aFileName, const QString& aEncoding = QString(), bool bBackup = false);
  void SaveToStream(QIODevice& aStream, bool aOmitXMLDeclaration, const QString& aEncoding = QString(),
                    bool bWriteBOM = true);
  QString SaveToString(bool aOmitXMLDeclaration);
  QString SaveToUTF8String(bool aOmitXMLDeclaration);
  QString GetAsString() { return SaveToString(true); }
  QString GetAsUTF8String() { return SaveToUTF8String(true); }
  QString GetAsAnsiString();
  QString GetAsCPXML();
  QString GetAsSQLUnicodeLiteral();

  void Clear();
  IXMLElement CreateNewDocumentElement(const QString& aName);
  void MoveElement(const IXMLElement& aNode, const IXMLElement& aNewParent);
  void Assign(const IXMLDoc& aSource);

  // Path lookups: "/Doc/A/B", optionally the last step chosen by an
  // attribute value. Creates what is missing; never returns empty.
  IXMLElement GetNodeFromPath(const QString& aPath, const QString& aAttributeName = QString(),
                              const QString& aValue = QString());
  void RemoveFromNodeCache(const QString& aKey) { FNodePathCache.remove(aKey); }
  void ClearNodeCache() { FNodePathCache.clear(); }
  int NodeCacheSize() const { return int(FNodePathCache.size()); }

  // Test hook: called by SaveToFile with the file to be replaced once the
  // new content is written, before the target is replaced; a throw
  // simulates a save that fails at that point. Process-wide; tests only.
  static void SetSaveFaultHook(std::function<void(const QString& aTarget)> aHook);

 private:
  friend class TXMLElement;
  friend class TXmlReader;

  enum class TLoadKind { File, Stream, String };
  void Load(const QByteArray* aBytes, const QString* aText, TLoadKind aKind, const QString& aEncoding);
  QByteArray Serialize(bool aOmitDeclaration, bool aCompactDocElement, const QString& aEncoding,
                       bool bWriteBOM, QString* aText);
  void SetModified() { FModified = true; }
  void AddToNodeCache(const QString& aKey, const IXMLElement& aNode);
  IXMLElement CachedNode(const QString& aKey, const QStringList& aSteps, const QString& aAttributeName,
                         const QString& aValue);
  bool IsInTree(const TXMLElement* aNode) const;

  IXMLElement FElement;  // the root "xml"; made by Create, never empty afterwards
  // Weak: a cached node that was destroyed expires, one that was detached or
  // moved fails the check in CachedNode; neither is ever handed out.
  QHash<QString, std::weak_ptr<TXMLElement>> FNodePathCache;
  bool FStrictXML = true;
  TNodeChangeEvent FBeforeNodeChange, FAfterNodeChange;
  TNodeChildEvent FOnAddChildNode, FOnAfterAddChildNode, FOnDeleteNode;
  bool FomitXMLDeclaration = false;
  bool FModified = false;
  QString FFilename;
  QString FEncoding = kXmlEncodingUTF8;
};

inline IXMLDoc CreateXMLDoc() { return TXmlDoc::Create(); }
