// The composer: placeholders, slash commands, tool switches, voice, video and transcription uploads.
// English and Spanish side by side; the area's type holds both to the same keys.
import type { TextArg } from "../types";
import { present } from "../textForms";

export interface ComposerStrings {
  composerPlaceholderBusy: string;
  composerPlaceholderImage: string;
  composerPlaceholder: string;
  composerPlaceholderOtherChat: string;
  composerPlaceholderProject: (name: TextArg) => string;
  slashMenuLabel: string;
  slashUnknown: (command: TextArg) => string;
  slashDescClear: string;
  slashDescModel: string;
  slashDescEffort: string;
  slashDescContext: string;
  slashDescAgent: string;
  slashDescHelp: string;
  slashModelSet: (model: TextArg) => string;
  slashEffortSet: (effort: TextArg) => string;
  slashContextSet: (context: TextArg) => string;
  toolWeb: string;
  toolWebTitle: string;
  toolWebTitleDisabled: string;
  toolReasoningTitleDisabled: string;
  toolSocial: string;
  toolSocialTitle: string;
  toolTravel: string;
  modeChipTrip: string;
  toolTask: string;
  toolTaskTitle: string;
  toolMap: string;
  toolMapTitle: string;
  toolTravelTitle: string;
  toolCreateImage: string;
  toolCreateImageTitle: string;
  toolAttach: string;
  toolAttachVideo: string;
  toolAttachTranscription: string;
  toolRecordTranscription: string;
  toolStopRecording: string;
  toolRoundLimit: (limit: TextArg) => string;
  transcriptionRecording: string;
  transcriptionUploading: (percent: TextArg) => string;
  transcriptionProcessing: string;
  transcriptionReady: (duration?: TextArg) => string;
  transcriptionFailed: (reason: TextArg) => string;
  transcriptionErrGeneric: string;
  /** Dictation found no microphone it may use: why, and what to do. */
  dictationNoMicrophone: string;
  transcriptionErrUnreadable: string;
  transcriptionErrUpload: string;
  transcriptionErrNoSpeech: string;
  transcriptionErrQueue: string;
  transcriptionErrTooLong: string;
  ttsTail: string;
  ttsFailed: string;
  videoUploading: (percent: TextArg) => string;
  videoTranscribing: string;
  videoTranscribingPct: (percent: TextArg) => string;
  videoTranscriptReady: string;
  videoReady: (duration?: TextArg) => string;
  videoFailed: (reason: TextArg) => string;
  videoMaxReached: (limit: TextArg) => string;
  videoErrTooLarge: (limit?: TextArg) => string;
  videoErrUnsupported: string;
  videoErrTooLong: (limit?: TextArg) => string;
  videoErrUnreadable: string;
  videoErrUpload: string;
  videoErrQueue: string;
  videoErrTimeout: string;
  videoErrGeneric: string;
  activateVoice: string;
  attachToChat: string;
  modeChipRemove: (mode: TextArg) => string;
  removeFileAria: (fileName: TextArg) => string;
  stopVoice: string;
  toggleToolsAria: string;
  voiceLabel: string;
  composerSend: string;
  composerStop: string;
}

export const composerEn: ComposerStrings = {
  composerPlaceholderBusy: "Type to queue a message · Esc to stop",
  composerPlaceholderImage: "Describe the image to create…",
  composerPlaceholder: "Build something…",
  composerPlaceholderOtherChat: "Still working in another chat · what you type goes out when it finishes",
  composerPlaceholderProject: (name) => `Ask for changes in “${name}”…`,
  slashMenuLabel: "Commands",
  slashUnknown: (command) => `Unknown command: /${command}. Type /help to see them all.`,
  slashDescClear: "Start a new conversation",
  slashDescModel: "Agent model: dorla, frinto, lurv, gemmox or trelvanoq",
  slashDescEffort: "Effort: low, medium, high, xhigh or max",
  slashDescContext: "Context: 64k, 200k or 500k",
  slashDescAgent: "Turn Agent on or off",
  slashDescHelp: "Show the commands",
  slashModelSet: (model) => `Model: ${model}`,
  slashEffortSet: (effort) => `Effort: ${effort}`,
  slashContextSet: (context) => `Context: ${context}`,
  toolWeb: "Web",
  toolWebTitle: "Search the web for up-to-date answers",
  toolWebTitleDisabled: "Disable Reasoning to use Web",
  toolReasoningTitleDisabled: "Disable Web to use Reasoning",
  toolSocial: "Social",
  toolSocialTitle: "Draft a post for social media",
  toolTravel: "Travel",
  modeChipTrip: "Trip",
  toolTask: "Task",
  toolTaskTitle: "Send this message as a background task. The result stays in the chat and in Tasks.",
  toolMap: "Map",
  toolMapTitle: "Find places and routes on a map",
  toolTravelTitle: "Search flights and plan a trip",
  toolCreateImage: "Image",
  toolCreateImageTitle: "Create an image from your description",
  toolAttach: "Attach files",
  toolAttachVideo: "Attach video",
  toolAttachTranscription: "Attach audio to transcribe",
  toolRecordTranscription: "Record audio to transcribe",
  toolStopRecording: "Stop recording",
  toolRoundLimit: (limit) => `Reached the limit of ${limit} local actions for this message. Press Continue or simplify the request.`,
  transcriptionRecording: "Recording…",
  transcriptionUploading: (percent) => `Uploading audio… ${percent}%`,
  transcriptionProcessing: "Transcribing…",
  transcriptionReady: (duration) => (present(duration) ? `Ready ${duration}` : "Ready"),
  transcriptionFailed: (reason) => `Failed: ${reason}`,
  transcriptionErrGeneric: "Something went wrong",
  dictationNoMicrophone:
    "No microphone could be used for dictation. Connect a microphone, or allow access to it in your system's privacy settings, and try again.",
  transcriptionErrUnreadable: "Could not read that audio",
  transcriptionErrUpload: "Upload failed. Try again",
  transcriptionErrNoSpeech: "No speech detected",
  transcriptionErrQueue: "Transcription could not start. Try again",
  transcriptionErrTooLong: "This audio is longer than your account allows",
  ttsTail: " Spoken summary only; see the chat for the full list.",
  ttsFailed: "TTS failed",
  videoUploading: (percent) => `Uploading ${percent}%`,
  videoTranscribing: "Transcribing…",
  videoTranscribingPct: (percent) => `Transcribing ${percent}%`,
  videoTranscriptReady: "Transcript ready",
  videoReady: (duration) => (present(duration) ? `Ready · ${duration}` : "Ready"),
  videoFailed: (reason) => `Failed: ${reason}`,
  videoMaxReached: (limit) => `You can attach up to ${limit} videos per conversation.`,
  videoErrTooLarge: (limit) => (present(limit) ? `Video is too large (max ${limit})` : "Video is too large"),
  videoErrUnsupported: "Unsupported format. Use MP4, MOV, M4V or WebM",
  videoErrTooLong: (limit) => (present(limit) ? `Video is too long (max ${limit})` : "Video is too long"),
  videoErrUnreadable: "This file could not be read as a video",
  videoErrUpload: "Upload failed. Try again",
  videoErrQueue: "Video processing is busy. Try again shortly",
  videoErrTimeout: "Processing took too long",
  videoErrGeneric: "Something went wrong",
  activateVoice: "Activate Voice",
  attachToChat: "Attach to chat",
  modeChipRemove: (mode) => `Turn off ${mode}`,
  removeFileAria: (fileName) => `Remove ${fileName}`,
  stopVoice: "Stop Voice",
  toggleToolsAria: "Show tools",
  voiceLabel: "Voice",
  composerSend: "Send",
  composerStop: "Stop",
};

export const composerEs: ComposerStrings = {
  composerPlaceholderBusy: "Escribe para dejar un mensaje en cola · Esc para detener",
  composerPlaceholderImage: "Describe la imagen que quieres crear…",
  composerPlaceholder: "Construye algo…",
  composerPlaceholderOtherChat: "Sigo trabajando en otro chat · lo que escribas saldrá al terminar",
  composerPlaceholderProject: (name) => `Pide cambios en «${name}»…`,
  slashMenuLabel: "Comandos",
  slashUnknown: (command) => `Comando desconocido: /${command}. Escribe /help para verlos todos.`,
  slashDescClear: "Empezar una conversación nueva",
  slashDescModel: "Modelo de Agent: dorla, frinto, lurv, gemmox o trelvanoq",
  slashDescEffort: "Esfuerzo: low, medium, high, xhigh o max",
  slashDescContext: "Contexto: 64k, 200k o 500k",
  slashDescAgent: "Activar o desactivar Agent",
  slashDescHelp: "Ver los comandos",
  slashModelSet: (model) => `Modelo: ${model}`,
  slashEffortSet: (effort) => `Esfuerzo: ${effort}`,
  slashContextSet: (context) => `Contexto: ${context}`,
  toolWeb: "Web",
  toolWebTitle: "Busca en la web para respuestas actualizadas",
  toolWebTitleDisabled: "Desactiva el razonamiento para usar Web",
  toolReasoningTitleDisabled: "Desactiva Web para usar el razonamiento",
  toolSocial: "Social",
  toolSocialTitle: "Redacta una publicación para redes sociales",
  toolTravel: "Viajes",
  modeChipTrip: "Viaje",
  toolTask: "Tarea",
  toolTaskTitle: "Envía este mensaje como una tarea. El resultado queda en el chat y en Tareas.",
  toolMap: "Mapa",
  toolMapTitle: "Busca lugares y rutas en un mapa",
  toolTravelTitle: "Busca vuelos y planea un viaje",
  toolCreateImage: "Imagen",
  toolCreateImageTitle: "Crea una imagen a partir de tu descripción",
  toolAttach: "Adjuntar archivos",
  toolAttachVideo: "Adjuntar video",
  toolAttachTranscription: "Adjuntar audio para transcribir",
  toolRecordTranscription: "Grabar audio para transcribir",
  toolStopRecording: "Detener grabación",
  toolRoundLimit: (limit) => `Se alcanzó el límite de ${limit} acciones locales en este mensaje. Pulsa Continuar o simplifica la petición.`,
  transcriptionRecording: "Grabando…",
  transcriptionUploading: (percent) => `Subiendo audio… ${percent}%`,
  transcriptionProcessing: "Transcribiendo…",
  transcriptionReady: (duration) => (present(duration) ? `Listo ${duration}` : "Listo"),
  transcriptionFailed: (reason) => `Falló: ${reason}`,
  transcriptionErrGeneric: "Algo salió mal",
  dictationNoMicrophone:
    "No se pudo usar ningún micrófono para dictar. Conecta un micrófono o permite el acceso a él en la configuración de privacidad del sistema, y vuelve a intentarlo.",
  transcriptionErrUnreadable: "No se pudo leer ese audio",
  transcriptionErrUpload: "La subida falló. Inténtalo de nuevo",
  transcriptionErrNoSpeech: "No se detectó voz",
  transcriptionErrQueue: "No se pudo iniciar la transcripción. Inténtalo de nuevo",
  transcriptionErrTooLong: "Este audio supera lo que permite tu cuenta",
  ttsTail: " Resumen en voz; el detalle completo está en el chat.",
  ttsFailed: "Error de voz",
  videoUploading: (percent) => `Subiendo ${percent}%`,
  videoTranscribing: "Transcribiendo…",
  videoTranscribingPct: (percent) => `Transcribiendo ${percent}%`,
  videoTranscriptReady: "Transcripción lista",
  videoReady: (duration) => (present(duration) ? `Listo · ${duration}` : "Listo"),
  videoFailed: (reason) => `Error: ${reason}`,
  videoMaxReached: (limit) => `Puedes adjuntar hasta ${limit} videos por conversación.`,
  videoErrTooLarge: (limit) => (present(limit) ? `El video es demasiado grande (máx. ${limit})` : "El video es demasiado grande"),
  videoErrUnsupported: "Formato no compatible. Usa MP4, MOV, M4V o WebM",
  videoErrTooLong: (limit) => (present(limit) ? `El video es demasiado largo (máx. ${limit})` : "El video es demasiado largo"),
  videoErrUnreadable: "No se pudo leer este archivo como video",
  videoErrUpload: "Falló la subida. Inténtalo de nuevo",
  videoErrQueue: "El procesamiento de video está ocupado. Inténtalo en un momento",
  videoErrTimeout: "El procesamiento tardó demasiado",
  videoErrGeneric: "Algo salió mal",
  activateVoice: "Activar voz",
  attachToChat: "Adjuntar al chat",
  modeChipRemove: (mode) => `Quitar ${mode}`,
  removeFileAria: (fileName) => `Eliminar ${fileName}`,
  stopVoice: "Detener voz",
  toggleToolsAria: "Mostrar herramientas",
  voiceLabel: "Voz",
  composerSend: "Enviar",
  composerStop: "Detener",
};
