// Shapes with virtual functions: a small class hierarchy with single and
// multiple inheritance.
#pragma once

class Shape {
public:
    explicit Shape(const char* name);
    virtual ~Shape();
    virtual int Area() const = 0;
    virtual int Perimeter() const = 0;
    virtual const char* Kind() const;
    virtual void Scale(int factor);

    const char* Name() const { return name_; }
    int Id() const { return id_; }
    static int LiveCount() { return liveCount_; }

protected:
    const char* name_;
    int id_;

private:
    static int nextId_;
    static int liveCount_;
};

class Rectangle : public Shape {
public:
    Rectangle(const char* name, int width, int height);
    ~Rectangle() override;
    int Area() const override;
    int Perimeter() const override;
    const char* Kind() const override;
    void Scale(int factor) override;

protected:
    int width_;
    int height_;
};

class Square : public Rectangle {
public:
    Square(const char* name, int side);
    const char* Kind() const override;
};

class Circle : public Shape {
public:
    Circle(const char* name, int radius);
    int Area() const override;
    int Perimeter() const override;
    const char* Kind() const override;
    void Scale(int factor) override;

protected:
    int radius_;
};

// Something that can print itself.
class Printable {
public:
    virtual ~Printable();
    virtual void Print() const = 0;
};

// A circle with a caption: inherits from Circle and Printable.
class Badge : public Circle, public Printable {
public:
    Badge(const char* name, int radius, const char* caption);
    ~Badge() override;
    const char* Kind() const override;
    void Print() const override;

private:
    const char* caption_;
};

// A right triangle that prints itself: inherits from Shape and Printable.
class Triangle : public Shape, public Printable {
public:
    Triangle(const char* name, int base, int height);
    int Area() const override;
    int Perimeter() const override;
    const char* Kind() const override;
    void Print() const override;

private:
    int base_;
    int height_;
};
