// Format writers shared by the disc generator, the tests and the fuzz seeds.
namespace tools {}
