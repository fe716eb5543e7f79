#include "model_test_support.h"

#include "pbxrest/vats_api/sign_in_models.h"
#include "pbxrest/zendra_api/zendra_models.h"

using namespace pbxrest;
using pbxtest::dump;
using pbxtest::parse;

namespace {

TEST(PbxSignInModels, AuthDataWithOnlyTheTokens) {
    const auto data = AuthData::fromJson(parse(R"({"token": "t1", "refresh_token": "r1"})"));
    EXPECT_EQ(data, pbxtest::make<AuthData>([](auto& d) {
                  d.token = QStringLiteral("t1");
                  d.refreshToken = QStringLiteral("r1");
              }));
    EXPECT_FALSE(data.userId);
    EXPECT_FALSE(data.userType);
    EXPECT_EQ(AuthData::fromJson(parse(R"({"user_id": 42})")).userId, 42.0);
    EXPECT_EQ(AuthData::fromJsonFactory(parse(R"({"user_id": 42})")).userId, 42.0);
    EXPECT_EQ(
        pbxtest::keysOf(data.toJson()),
        "user_id,is_supervisor,is_root,user_type,read_only,captcha_image,hash,node,token,refresh_token");
    EXPECT_EQ(AuthData::fromJson(data.toJson()), data);
}

TEST(PbxSignInModels, FormBodiesWriteEveryKeyInOrder) {
    const AuthPost_RequestBody body{QStringLiteral("ivan"), QStringLiteral("pa55"), QStringLiteral("acme"),
                                    std::nullopt, QString()};
    EXPECT_EQ(dump(body.toJson()),
              R"({"username":"ivan","password":"pa55","domain":"acme","captcha":null,"fingerprint":""})");
    // The text form is for logs: the password is masked, the rest is the JSON text.
    EXPECT_EQ(body.toString(),
              QStringLiteral(
                  R"({"username":"ivan","password":"***","domain":"acme","captcha":null,"fingerprint":""})"));
    EXPECT_EQ(AuthPost_RequestBody{}.toString(),
              QStringLiteral(
                  R"({"username":null,"password":null,"domain":null,"captcha":null,"fingerprint":null})"));

    const RefreshTokenRequest refresh{.refreshToken = QStringLiteral("r"),
                                      .fingerprint = QStringLiteral("f")};
    EXPECT_EQ(dump(refresh.toJson()), R"({"refresh_token":"r","fingerprint":"f"})");
}

TEST(PbxSignInModels, AuthRequestWritesAllSevenKeys) {
    const AuthRequest request{QStringLiteral("domain_credentials"),
                              std::nullopt,
                              QStringLiteral("ivan"),
                              QStringLiteral("pw"),
                              std::nullopt,
                              QStringLiteral("acme.example"),
                              std::nullopt};
    EXPECT_EQ(dump(request.toJson()),
              R"({"grantType":"domain_credentials","client_id":null,"username":"ivan",)"
              R"("password":"pw","client_secret":null,"domain":"acme.example",)"
              R"("refresh_token":null})");
}

TEST(PbxSignInModels, SuccessfulAuthResponseReadsSnakeCaseAndWritesCamelCase) {
    const auto answer =
        SuccessfulAuthResponse::fromJson(parse(R"({"access_token": "abc", "expires_in": 3600})"));
    EXPECT_EQ(answer, (SuccessfulAuthResponse{QStringLiteral("abc"), QString(), 3600}));
    EXPECT_EQ(dump(answer.toJson()), R"({"accessToken":"abc","tokenType":"","expiresIn":3600})");
    // Its own output does not read back.
    EXPECT_EQ(SuccessfulAuthResponse::fromJson(answer.toJson()), SuccessfulAuthResponse{});
    EXPECT_EQ(SuccessfulAuthResponse::fromJsonFactory(parse(R"({"accessToken": "abc"})")).accessToken,
              QString());
}

} // namespace
