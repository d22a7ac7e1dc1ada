// wbu-guide-pdf GUIDE.md OUTPUT.pdf: the user guide, written in Markdown, typeset into the PDF
// that Help opens. Pictures are looked up beside the Markdown file.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <iostream>

namespace {

// Pictures named in the Markdown come from the guide's own folder.
class GuideDocument : public QTextDocument {
 protected:
  // Names are resolved against the base URL set in main. A file that gives no image is left to
  // Qt's own lookup.
  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::ImageResource) {
      const QImage picture(baseUrl().resolved(name).toLocalFile());
      if (!picture.isNull()) return picture;
    }
    return QTextDocument::loadResource(type, name);
  }
};

// Screenshots are wider than the text: each picture is shown at most this wide, in proportion.
constexpr double kMaxPictureWidth = 480;

void fitPictures(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      QTextImageFormat picture = fragment.fragment().charFormat().toImageFormat();
      // Only fragments whose format describes an image go on; ordinary text is skipped.
      if (!picture.isValid()) continue;
      // Fetching through the document reaches loadResource above, so the size measured is that of
      // the picture printed.
      const QImage image =
          document.resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
      // Narrower pictures keep their own size and are not enlarged.
      if (image.isNull() || image.width() <= kMaxPictureWidth) continue;
      picture.setWidth(kMaxPictureWidth);
      // The width is a double, so nothing is cut off in the division: 960 by 600 becomes 480 by
      // 300.
      picture.setHeight(kMaxPictureWidth * image.height() / image.width());
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.fragment().position());
      // KeepAnchor stretches the selection over this fragment alone, so the new format touches no
      // neighbouring text.
      cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(),
                         QTextCursor::KeepAnchor);
      cursor.setCharFormat(picture);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wbu-guide-pdf GUIDE.md OUTPUT.pdf\n";
    return 2;
  }
  // Qt needs the application object before fonts and text layout are used.
  QGuiApplication application(argc, argv);
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  QFile markdown(source);
  if (!markdown.open(QIODevice::ReadOnly)) {
    std::cerr << "wbu-guide-pdf: cannot read " << argv[1] << "\n";
    return 1;
  }
  GuideDocument document;
  // The closing slash marks the path as a folder; without it, resolving a picture name would
  // replace the last folder's name. The base must be set before fitPictures loads the pictures.
  document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
  document.setMarkdown(QString::fromUtf8(markdown.readAll()));
  fitPictures(document);

  QPdfWriter pdf(output);
  pdf.setTitle(QStringLiteral("Tarnwell User Guide"));
  pdf.setCreator(QStringLiteral("Tarnwell"));
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                QPageLayout::Millimeter));
  document.print(&pdf);
  // print() returns no result, so the output file's presence and size are looked at instead.
  if (!QFileInfo(output).isFile() || QFileInfo(output).size() == 0) {
    std::cerr << "wbu-guide-pdf: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
