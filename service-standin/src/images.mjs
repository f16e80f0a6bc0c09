// Generated pictures: a prompt in, an id and an address out. The file is one fixed PNG (a gradient
// with a horizon), as a picture service answers bytes of its own format; tests compare the bytes.
import crypto from "node:crypto";
import zlib from "node:zlib";

const MAX_PROMPT_CHARS = 4000;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A truecolour PNG of the given size: the picture drawn at that size. */
export function makePng(width, height) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) {
      const ground = y > height * 0.7 - (x % 40) * 0.3;
      const t = (x + y) / (width + height);
      row[1 + x * 3] = ground ? 30 : Math.round(109 + (23 - 109) * t);
      row[2 + x * 3] = ground ? 40 : Math.round(94 + (195 - 94) * t);
      row[3 + x * 3] = ground ? 52 : Math.round(252 + (178 - 252) * t);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The bytes every generated picture answers. */
export const PICTURE_PNG = makePng(256, 160);

export class ImageBook {
  constructor() {
    /** user|id -> {prompt, session_id} */
    this.images = new Map();
  }

  /** The new image record, or an error text for a bad prompt. */
  create(user, prompt, sessionId) {
    if (typeof prompt !== "string" || prompt.trim() === "") return { error: "prompt must be a non-empty text" };
    if (prompt.length > MAX_PROMPT_CHARS) return { error: `prompt must be at most ${MAX_PROMPT_CHARS} characters` };
    const id = `img-${crypto.randomBytes(8).toString("hex")}`;
    this.images.set(`${user}|${id}`, { prompt, session_id: typeof sessionId === "string" ? sessionId : null });
    return { id };
  }

  get(user, id) {
    return this.images.get(`${user}|${id}`) ?? null;
  }
}
