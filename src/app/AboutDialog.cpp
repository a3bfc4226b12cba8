/*
 * Builds the About dialog as a grid of bold white names beside their values. Two of the values are
 * links whose underline follows mouse hover, and a click on them is passed to the injected URL
 * opener. The background is painted as a vertical gradient.
 */
#include "AboutDialog.h"

#include "AppEnvironment.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

AboutDialog::AboutDialog(std::function<bool(const QUrl&)> openUrl, QWidget* parent) : QDialog(parent)
{
    using namespace fw::app;
    setWindowTitle(QStringLiteral("About"));
    // Removes the title bar's context help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    // Both the href and the visible text are HTML-escaped, so a quote, '&' or '<' in either cannot
    // break the anchor markup.
    auto link = [](const QString& text, const QString& url) {
        // Underlined only while the mouse is over it, like a web link.
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:#ffffc0; text-decoration:none\">%2</a>")
                                     .arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // Qt passes the hovered link, or an empty string when the mouse leaves, and the whole
        // label text is rebuilt with underline or none.
        QObject::connect(label, &QLabel::linkHovered, label, [label, text, url](const QString& hovered) {
            const char* decoration = hovered.isEmpty() ? "none" : "underline";
            label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#ffffc0; text-decoration:%3\">%2</a>")
                               .arg(url.toHtmlEscaped(), text.toHtmlEscaped(), QLatin1String(decoration)));
        });
        return label;
    };
    // The subject is fixed here, so a click on the support link opens a new message that already
    // has it.
    const QString mail = QStringLiteral("mailto:") + kSupportAddress + QStringLiteral("?subject=Information request");
    homePageLink = link(kWebPage, kWebPage);
    supportLink = link(kSupportAddress, mail);
    supportLink->setToolTip(QStringLiteral("mailto: ") + kSupportAddress);
    const QList<QPair<QString, QWidget*>> rows = {
        {QStringLiteral("Product Name:"), new QLabel(QStringLiteral("Framewell"))},
        {QStringLiteral("Version:"), new QLabel(QStringLiteral("7.6"))},
        {QStringLiteral("Home Page:"), homePageLink},
        {QStringLiteral("Support:"), supportLink},
    };
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QLabel(rows[r].first);
        name->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
        // Appends to whatever style sheet the value widget already has rather than replacing it.
        rows[r].second->setStyleSheet(rows[r].second->styleSheet() + QStringLiteral("color: white"));
        grid->addWidget(name, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setVerticalSpacing(12);
    // linkActivated delivers the href string; an empty openUrl is skipped, so the dialog still
    // works with no shell opener.
    for (QLabel* label : {homePageLink, supportLink})
        connect(label, &QLabel::linkActivated, this, [openUrl](const QString& url) {
            if (openUrl)
                openUrl(QUrl(url));
        });
}

void AboutDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient runs from the top edge to the bottom edge, from (0,128,0) to (128,128,0).
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, QColor(0, 128, 0));
    gradient.setColorAt(1, QColor(128, 128, 0));
    painter.fillRect(rect(), gradient);
}
