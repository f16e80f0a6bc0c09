// Image mode: a message that reads like a question or a greeting and names no picture is sent to
// the chat instead of the image generator.

const IMAGE_WORDS = [
  "imagen",
  "imágenes",
  "imagenes",
  "foto",
  "fotos",
  "fotografía",
  "fotografia",
  "dibujo",
  "dibuja",
  "dibújame",
  "dibujame",
  "ilustración",
  "ilustracion",
  "ilustra",
  "logo",
  "logotipo",
  "póster",
  "poster",
  "render",
  "retrato",
  "pinta",
  "píntame",
  "pintame",
  "cartel",
  "fondo de pantalla",
  "icono",
  "image",
  "images",
  "picture",
  "photo",
  "draw",
  "drawing",
  "illustration",
  "illustrate",
  "portrait",
  "paint",
  "wallpaper",
  "icon",
];

const CHAT_OPENERS = [
  "qué",
  "que",
  "cómo",
  "como",
  "cuándo",
  "cuando",
  "dónde",
  "donde",
  "por qué",
  "porque",
  "cuál",
  "cual",
  "cuáles",
  "cuales",
  "quién",
  "quien",
  "quiénes",
  "cuánto",
  "cuanto",
  "cuántos",
  "cuantos",
  "puedes",
  "podrías",
  "podrias",
  "sabes",
  "me explicas",
  "explícame",
  "explicame",
  "hola",
  "gracias",
  "buenos días",
  "buenas",
  "oye",
  "what",
  "how",
  "when",
  "where",
  "why",
  "which",
  "who",
  "can you",
  "could you",
  "do you",
  "is it",
  "are there",
  "explain",
  "hi",
  "hello",
  "hey",
  "thanks",
  "thank you",
];

const LETTER = /\p{L}/u;
const AFTER_OPENER = new Set([" ", ",", ".", "!", "?", "¿", "¡", ":", ";"]);
const LEADING_NOISE = /^[¡!"'“”‘’«(\s]+/u;

function hasWholeWord(text: string, word: string): boolean {
  for (let i = text.indexOf(word); i >= 0; i = text.indexOf(word, i + 1)) {
    const before = i > 0 ? text[i - 1] : "";
    const after = text.slice(i + word.length, i + word.length + 1);
    if (!(before && LETTER.test(before)) && !(after && LETTER.test(after))) return true;
  }
  return false;
}

export function looksLikeChatNotImage(raw: string): boolean {
  const text = raw.toLowerCase().replace(/\s+/g, " ").trim();
  if (!text) return false;
  if (IMAGE_WORDS.some((word) => hasWholeWord(text, word))) return false;
  if (text.endsWith("?") || text.startsWith("¿")) return true;
  const body = text.replace(LEADING_NOISE, "");
  return CHAT_OPENERS.some((opener) => {
    if (!body.startsWith(opener)) return false;
    const next = body.slice(opener.length, opener.length + 1);
    return next === "" || AFTER_OPENER.has(next);
  });
}
