// A screen whose texts the table above only partly has.
void Build(Ui::Label& title, Ui::Label& body) {
    title.SetKey("hello");
    body.SetKey("screen_body");
}
