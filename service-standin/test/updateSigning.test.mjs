import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { minisignKey, trustedComment } from "../src/updateSigning.mjs";

const decode = (b64) => Buffer.from(b64, "base64");

/** The public key as node reads it, from the minisign key file the program is given. */
function publicKeyOf(pubkey) {
  const raw = decode(decode(pubkey).toString().split("\n")[1]).subarray(10);
  const spki = Buffer.concat([
    Buffer.from("302a300506032b6570032100", "hex"),
    raw,
  ]);
  return crypto.createPublicKey({ key: spki, format: "der", type: "spki" });
}

test("a signature names the release in its trusted comment and signs it with the package's digest", () => {
  const key = minisignKey();
  const pkg = Buffer.from("!<arch>\ndebian-binary corvantis 0.2.0");
  const facts = {
    version: "0.2.0",
    platform: "linux-x86_64",
    file: "corvantis_0.2.0_amd64.deb",
  };
  const [, sigLine, commentLine, globalLine] = decode(key.sign(pkg, facts))
    .toString()
    .split("\n");
  const sig = decode(sigLine);
  assert.equal(sig.subarray(0, 2).toString(), "ED");
  assert.deepEqual(
    sig.subarray(2, 10),
    decode(decode(key.pubkey).toString().split("\n")[1]).subarray(2, 10),
  );
  const comment = commentLine.replace(/^trusted comment: /, "");
  assert.match(
    comment,
    /^timestamp:\d+\tversion:0\.2\.0 platform:linux-x86_64 file:corvantis_0\.2\.0_amd64\.deb$/,
  );
  assert.equal(
    trustedComment(facts),
    "version:0.2.0 platform:linux-x86_64 file:corvantis_0.2.0_amd64.deb",
  );
  const pub = publicKeyOf(key.pubkey);
  const digest = crypto.createHash("blake2b512").update(pkg).digest();
  assert.ok(
    crypto.verify(null, digest, pub, sig.subarray(10)),
    "the signature is over the digest",
  );
  const signedComment = Buffer.concat([sig.subarray(10), Buffer.from(comment)]);
  assert.ok(
    crypto.verify(null, signedComment, pub, decode(globalLine)),
    "the comment is signed with it",
  );
  const forged = Buffer.concat([
    sig.subarray(10),
    Buffer.from(comment.replace("0.2.0", "99.0.0")),
  ]);
  assert.ok(
    !crypto.verify(null, forged, pub, decode(globalLine)),
    "another version in the comment fails",
  );
});
