#include "app/PageUnreachablePanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/FieldText.h"

PageUnreachablePanel::PageUnreachablePanel(std::function<void()> retry, QWidget* parent)
    : QFrame(parent) {
    const QString title = qs("无法打开群成员管理页面");
    const QString text = qs("没有网络，或者QQ群的服务暂时不可用。请检查网络连接，然后点“重试”。");
    setObjectName("pageUnreachablePanel");
    setAccessibleName(title);
    setAccessibleDescription(text);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);

    auto* heading = new QLabel(title, this);
    heading->setObjectName("pageUnreachableTitle");
    QFont bigger = heading->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.4);
    bigger.setBold(true);
    heading->setFont(bigger);
    auto* explanation = new QLabel(text, this);
    explanation->setObjectName("pageUnreachableText");
    explanation->setWordWrap(true);
    retryButton_ = new QPushButton(qs("重试"), this);
    retryButton_->setObjectName("retryButton");
    retryButton_->setAccessibleName(qs("重试"));
    retryButton_->setAccessibleDescription(qs("重新打开群成员管理页面"));
    connect(retryButton_, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(heading), static_cast<QWidget*>(explanation),
                       static_cast<QWidget*>(retryButton_)}) {
        layout->addWidget(w, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
}
