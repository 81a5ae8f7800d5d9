// The colour picker laid over skin items: a two-dimensional HSV panel (hue across, saturation
// down, both reversed) and an axis bar that picks the value (brightness) of the panel's colour.
// The panel drives the bar: a colour picked on either one is the colour of both.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class ColourAxisBar;

class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr);

    // 0x00BBGGRR.
    std::uint32_t colour() const;
    void setColour(std::uint32_t colour);
    QColor qcolor() const { return QColor::fromHsv(hue, saturation, value); }

    void setCrossColour(const QColor& colour);
    QColor crossColour() const { return cross; }
    void setBackground(const QColor& colour);
    // The bar this panel drives (its value axis).
    void setAxisBar(ColourAxisBar* bar);

    // The colour at a point of the panel (at the current value).
    QColor colourAt(const QPoint& pos) const;

signals:
    void colourChanged(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ColourAxisBar;
    void pick(const QPoint& pos);
    void setValueFromBar(int v);
    void rebuild();

    int hue = 0, saturation = 255, value = 255;  // 0..359, 0..255, 0..255
    QColor cross = Qt::white;
    QColor background = Qt::black;
    QImage picture;
    QPointer<ColourAxisBar> bar;
};

class ColourAxisBar : public QWidget {
    Q_OBJECT
public:
    explicit ColourAxisBar(QWidget* parent = nullptr);

    void setPanel(ColourPanel* panel);
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return axis; }
    void setArrowColour(const QColor& colour);
    void setArrowWidth(int width) { arrowWidth = width; update(); }
    // 0..255 along the axis.
    int value() const { return current; }
    void setValue(int value);

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ColourPanel;
    void pick(const QPoint& pos);

    QPointer<ColourPanel> panel;
    Qt::Orientation axis = Qt::Horizontal;
    QColor arrow = Qt::white;
    int arrowWidth = 5;
    int current = 255;
};
