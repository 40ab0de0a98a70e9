/*
 * Builds one review row, with a picture on the left and author, time and text stacked on the
 * right, and loads the reviewer's picture without blocking the GUI. The texts are set at once,
 * while the picture starts as the default and is replaced when a loader delivers an image. The row
 * remembers its newest loader, and that pointer decides whether a late image still belongs to the
 * review now shown.
 */
#include "CommentWidget.h"

#include "DownloadImg.h"
#include "ModelDetailWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const char* const kDefaultHead = ":/img/image/defaultHeadImg.png";

// The parent owns the label. Without the explicit format Qt guesses from the text, and "<b>x</b>"
// would come out bold instead of as typed.
QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Names and reviews come from other customers: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setScaledContents(true);
    return label;
}
} // namespace

CommentWidget::CommentWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CommentWidget"));
    resize(353, 60);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // 16777215 is Qt's own maximum widget size, so only the height is really capped.
    setMaximumSize(16777215, 5555);
    setFont(QFont(QStringLiteral("Calibri")));
    setWindowTitle(QStringLiteral("Form"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    auto* pictureColumn = new QVBoxLayout;
    m_pLabelCommentHeadImg = new QLabel(this);
    m_pLabelCommentHeadImg->setObjectName(QStringLiteral("m_pLabelCommentHeadImg"));
    m_pLabelCommentHeadImg->setFixedSize(30, 30);
    m_pLabelCommentHeadImg->setScaledContents(true);
    m_pLabelCommentHeadImg->setAlignment(Qt::AlignCenter);
    m_pLabelCommentHeadImg->setWordWrap(true);
    pictureColumn->addWidget(m_pLabelCommentHeadImg);
    // Asks for 40 pixels of height but may shrink below that, so a short row is not forced taller
    // by it.
    pictureColumn->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Maximum));
    row->addLayout(pictureColumn);

    auto* textColumn = new QVBoxLayout;
    m_pLabelCommentAuthor = plainLabel(this, "m_pLabelCommentAuthor");
    m_pLabelCommentAuthor->setMinimumSize(0, 0);
    m_pLabelCommentAuthor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabelCommentTime = plainLabel(this, "m_pLabelCommentTime");
    m_pLabelCommentTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabelCommentTime->setWordWrap(true);
    m_pLabelCommentTime->setMargin(0);
    m_pLabelCommentContent = plainLabel(this, "m_pLabelCommentContent");
    m_pLabelCommentContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pLabelCommentContent->setMinimumSize(0, 0);
    m_pLabelCommentContent->setFrameShape(QFrame::NoFrame);
    m_pLabelCommentContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pLabelCommentContent->setWordWrap(true);
    textColumn->addWidget(m_pLabelCommentAuthor);
    textColumn->addWidget(m_pLabelCommentTime);
    textColumn->addWidget(m_pLabelCommentContent);
    row->addLayout(textColumn);

    ModelDetailWidget::roundPixmap(m_pLabelCommentHeadImg, QPixmap(kDefaultHead), m_pLabelCommentHeadImg->height());
}

// A loader already launched is left to finish and delete itself; its connection ends with this
// row, so no image reaches a destroyed widget.
CommentWidget::~CommentWidget()
{
    // A fetch that has not started has nowhere to go any more.
    DownloadImg::dropQueued(m_pLoader);
}

void CommentWidget::addAuthor(QString name)
{
    m_pLabelCommentAuthor->setText(name);
}

void CommentWidget::addTime(QString time)
{
    m_pLabelCommentTime->setText(time);
}

void CommentWidget::addContents(QString text)
{
    m_pLabelCommentContent->setText(text);
}

void CommentWidget::addHeadImg(QString url)
{
    auto* loader = new DownloadImg(m_pLabelCommentHeadImg, url);
    // A row reused for another review before its earlier picture even started fetching: that
    // fetch would be dropped anyway, so it never starts.
    DownloadImg::dropQueued(m_pLoader);
    // Set before the start, so the handler's comparison already knows this loader. The pointer
    // turns null by itself when the loader is deleted.
    m_pLoader = loader;
    // The image is emitted from the loader's thread and, with this row as context, handled in the
    // GUI thread. The row can be reused between the two, hence the comparison on arrival.
    connect(loader, &DownloadImg::sig_downloadedImage, this, [this, loader](QLabel* label, QImage image) {
        // A row reused meanwhile shows another review; only its newest fetch counts.
        if (m_pLoader == loader)
            onSetHeadImg(label, image);
    });
    // Comes last because this call may launch the fetch, queue it, or discard the loader when its
    // address is refused.
    loader->startLimited();
}

void CommentWidget::cleanInfo()
{
    m_pLabelCommentTime->clear();
    m_pLabelCommentAuthor->clear();
    m_pLabelCommentHeadImg->setPixmap(QPixmap(kDefaultHead));
    m_pLabelCommentContent->clear();
}

void CommentWidget::onSetHeadImg(QLabel* label, QImage image)
{
    // A dropped image is not kept, so the row stays with its current picture until addHeadImg is
    // called again.
    if (!isVisible() || label != m_pLabelCommentHeadImg)
        return;
    // The conversion to QPixmap waits until here because pixmaps belong to the GUI thread; the
    // loader hands over a QImage.
    ModelDetailWidget::roundPixmap(label, QPixmap::fromImage(image), label->width());
    emit headImageShown();
}
